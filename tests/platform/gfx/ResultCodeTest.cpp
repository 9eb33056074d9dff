// The display code logs and compares result codes by their Windows numbers, so
// a wrong constant would silently send an error down the wrong recovery path.
#include <gtest/gtest.h>

#include "platform/gfx/GfxTypes.h"

using namespace gfx;

TEST(GfxResultCodes, KeepTheirWindowsValues) {
  struct Case {
    const char* name;
    GfxResult value;
    uint32_t expected;
  };
  const Case cases[] = {
      {"DDERR_OUTOFVIDEOMEMORY", DDERR_OUTOFVIDEOMEMORY, 0x8876017Cu},
      {"DDERR_SURFACELOST", DDERR_SURFACELOST, 0x887601C2u},
      {"DDERR_WASSTILLDRAWING", DDERR_WASSTILLDRAWING, 0x8876021Cu},
      {"DDERR_NOPALETTEATTACHED", DDERR_NOPALETTEATTACHED, 0x8876023Cu},
      {"DDERR_WRONGMODE", DDERR_WRONGMODE, 0x8876024Bu},
      {"D3DERR_SCENE_IN_SCENE", D3DERR_SCENE_IN_SCENE, 0x887602FAu},
      {"D3DERR_SCENE_NOT_IN_SCENE", D3DERR_SCENE_NOT_IN_SCENE, 0x887602FBu},
      {"D3DERR_SURFACENOTINVIDMEM", D3DERR_SURFACENOTINVIDMEM, 0x8876031Cu},
      {"DDERR_INVALIDPARAMS", DDERR_INVALIDPARAMS, 0x80070057u},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<uint32_t>(c.value), c.expected) << c.name;
}
