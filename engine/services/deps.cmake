# The engine creates the window manager, the window-layout script object and the
# vector-font renderer of the window layer; the two static libraries refer to each other.
target_link_libraries(engine PUBLIC ui)
