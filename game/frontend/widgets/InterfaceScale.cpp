/*
 * Reads a texture's size in texels, with a null texture counting as zero wide and high.
 */
#include "game/frontend/widgets/InterfaceScale.h"

#include "engine/texture/TTexture.h"

int TextureWidth(const std::shared_ptr<TTexture>& texture) {
  return texture ? texture->GetWidth() : 0;
}

int TextureHeight(const std::shared_ptr<TTexture>& texture) {
  return texture ? texture->GetHeight() : 0;
}
