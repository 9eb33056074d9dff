# The standard windows call engine services (sounds, textures, files) that the
# rest of the engine may not pull in first: the engine and ui libraries, which
# refer to each other, are repeated once more on link lines.
set_property(TARGET ui PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
