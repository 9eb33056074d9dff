// Value types, result codes and state numbers of the software display layer.
//
// The display code was written against DirectDraw 7 and Direct3D 7, so the
// numbers it depends on keep their Windows values: result codes, render-state
// and texture-stage-state numbers, blend factors, flexible vertex formats and
// the 32-byte vertex layouts. Everything else is plain C++.
#pragma once

#include <cstdint>

namespace gfx {

// ---------------------------------------------------------------------------
// Result codes (HRESULT values).
using GfxResult = int32_t;

constexpr GfxResult MakeDdResult(uint32_t code) {
  return static_cast<GfxResult>(0x88760000u | code);
}

constexpr GfxResult S_OK = 0;
constexpr GfxResult DD_OK = 0;
constexpr GfxResult D3D_OK = 0;
constexpr GfxResult E_NOTIMPL = static_cast<GfxResult>(0x80004001u);
constexpr GfxResult E_POINTER = static_cast<GfxResult>(0x80004003u);
constexpr GfxResult E_FAIL = static_cast<GfxResult>(0x80004005u);
constexpr GfxResult E_OUTOFMEMORY = static_cast<GfxResult>(0x8007000Eu);
constexpr GfxResult E_INVALIDARG = static_cast<GfxResult>(0x80070057u);
constexpr GfxResult DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr GfxResult DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr GfxResult DDERR_INVALIDOBJECT = MakeDdResult(130);
constexpr GfxResult DDERR_INVALIDPIXELFORMAT = MakeDdResult(145);
constexpr GfxResult DDERR_INVALIDRECT = MakeDdResult(150);
constexpr GfxResult DDERR_INVALIDMODE = MakeDdResult(240);
constexpr GfxResult DDERR_NOTFOUND = MakeDdResult(255);
constexpr GfxResult DDERR_OUTOFVIDEOMEMORY = MakeDdResult(380);
constexpr GfxResult DDERR_SURFACEBUSY = MakeDdResult(430);
constexpr GfxResult DDERR_SURFACELOST = MakeDdResult(450);
constexpr GfxResult DDERR_WASSTILLDRAWING = MakeDdResult(540);
constexpr GfxResult DDERR_NOTLOCKED = MakeDdResult(584);
constexpr GfxResult DDERR_NOTFLIPPABLE = MakeDdResult(582);
constexpr GfxResult D3DERR_SCENE_IN_SCENE = MakeDdResult(762);
constexpr GfxResult D3DERR_SCENE_NOT_IN_SCENE = MakeDdResult(763);
constexpr GfxResult DDERR_NOEXCLUSIVEMODE = MakeDdResult(225);
constexpr GfxResult DDERR_NOPALETTEATTACHED = MakeDdResult(572);
constexpr GfxResult DDERR_EXCLUSIVEMODEALREADYSET = MakeDdResult(581);
constexpr GfxResult DDERR_WRONGMODE = MakeDdResult(587);
// Device creation on a back buffer that must be in video memory.
constexpr GfxResult D3DERR_SURFACENOTINVIDMEM = MakeDdResult(796);

constexpr bool Succeeded(GfxResult r) {
  return r >= 0;
}
constexpr bool Failed(GfxResult r) {
  return r < 0;
}

// ---------------------------------------------------------------------------
// Rectangles: left/top inclusive, right/bottom exclusive (a RECT).
struct GfxRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const GfxRect&) const = default;
};

// ---------------------------------------------------------------------------
// Pixel formats used by the display code.
enum class GfxFormat : uint8_t { Unknown, A8R8G8B8, X8R8G8B8, R5G6B5, A4R4G4B4, X1R5G5B5, R8G8B8 };

// Bit layout of a format, as a DDPIXELFORMAT reports it.
struct GfxPixelFormat {
  GfxFormat format = GfxFormat::Unknown;
  uint32_t bitCount = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

// ---------------------------------------------------------------------------
// Surface capabilities (DDSCAPS bits).
enum GfxCaps : uint32_t {
  DDSCAPS_BACKBUFFER = 0x4,
  DDSCAPS_COMPLEX = 0x8,
  DDSCAPS_FLIP = 0x10,
  DDSCAPS_FRONTBUFFER = 0x20,
  DDSCAPS_OFFSCREENPLAIN = 0x40,
  DDSCAPS_PRIMARYSURFACE = 0x200,
  DDSCAPS_SYSTEMMEMORY = 0x800,
  DDSCAPS_TEXTURE = 0x1000,
  DDSCAPS_3DDEVICE = 0x2000,
  DDSCAPS_VIDEOMEMORY = 0x4000,
  DDSCAPS_ZBUFFER = 0x20000,
};

// Blt flags (DDBLT_*), BltFast flags and Lock flags that matter here.
enum GfxBltFlags : uint32_t {
  DDBLT_COLORFILL = 0x400,
  DDBLT_DDFX = 0x800,
  DDBLT_KEYSRC = 0x8000,
  DDBLT_WAIT = 0x1000000,
  DDBLT_DONOTWAIT = 0x8000000,
};
enum GfxBltFastFlags : uint32_t {
  DDBLTFAST_NOCOLORKEY = 0x0,
  DDBLTFAST_SRCCOLORKEY = 0x1,
  DDBLTFAST_WAIT = 0x10,
};
enum GfxFlipStatusFlags : uint32_t { DDGFS_CANFLIP = 1, DDGFS_ISFLIPDONE = 2 };
constexpr uint32_t DDBLTFX_NOTEARING = 0x8;

// Cooperative levels.
enum GfxCoopFlags : uint32_t {
  DDSCL_FULLSCREEN = 0x1,
  DDSCL_NORMAL = 0x8,
  DDSCL_EXCLUSIVE = 0x10,
};

// A colour key range in the surface's own pixel format.
struct GfxColorKey {
  uint32_t low = 0, high = 0;
};

// ---------------------------------------------------------------------------
// Direct3D values.
struct GfxMatrix {
  float m[4][4] = {};
  static GfxMatrix Identity() {
    GfxMatrix r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
    return r;
  }
  bool operator==(const GfxMatrix&) const = default;
};

// Row-vector product a * b, the order Direct3D concatenates transforms in.
GfxMatrix MatrixMultiply(const GfxMatrix& a, const GfxMatrix& b);

struct GfxColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

struct GfxMaterial {
  GfxColorValue diffuse, ambient, specular, emissive;
  float power = 0;
};

// A D3DVIEWPORT7: pixel rectangle and depth range.
struct GfxViewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

enum GfxTransformType : uint32_t {
  D3DTRANSFORMSTATE_WORLD = 1,
  D3DTRANSFORMSTATE_VIEW = 2,
  D3DTRANSFORMSTATE_PROJECTION = 3,
};

enum GfxPrimitiveType : uint32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex format bits and the three 32-byte formats.
enum GfxFvf : uint32_t {
  D3DFVF_XYZ = 0x2,
  D3DFVF_XYZRHW = 0x4,
  D3DFVF_NORMAL = 0x10,
  D3DFVF_RESERVED1 = 0x20,
  D3DFVF_DIFFUSE = 0x40,
  D3DFVF_SPECULAR = 0x80,
  D3DFVF_TEX1 = 0x100,
  D3DFVF_VERTEX = 0x112,
  D3DFVF_LVERTEX = 0x1E2,
  D3DFVF_TLVERTEX = 0x1C4,
};

struct GfxVertex {  // D3DVERTEX: lit by the device
  float x, y, z, nx, ny, nz, tu, tv;
};
struct GfxLVertex {  // D3DLVERTEX: untransformed, pre-lit
  float x, y, z;
  uint32_t reserved, color, specular;
  float tu, tv;
};
struct GfxTLVertex {  // D3DTLVERTEX: screen position, pre-lit
  float sx, sy, sz, rhw;
  uint32_t color, specular;
  float tu, tv;
};
static_assert(sizeof(GfxVertex) == 32 && sizeof(GfxLVertex) == 32 && sizeof(GfxTLVertex) == 32);

// Render states the display code sets (D3DRENDERSTATETYPE values).
enum GfxRenderState : uint32_t {
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_SHADEMODE = 9,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_ALPHATESTENABLE = 15,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_ZFUNC = 23,
  D3DRENDERSTATE_ALPHAREF = 24,
  D3DRENDERSTATE_ALPHAFUNC = 25,
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,
  D3DRENDERSTATE_SPECULARENABLE = 29,
  D3DRENDERSTATE_TEXTUREFACTOR = 60,
  D3DRENDERSTATE_WRAP0 = 128,
  D3DRENDERSTATE_CLIPPING = 136,
  D3DRENDERSTATE_LIGHTING = 137,
  D3DRENDERSTATE_AMBIENT = 139,
  D3DRENDERSTATE_COLORVERTEX = 141,
  D3DRENDERSTATE_NORMALIZENORMALS = 143,
  D3DRENDERSTATE_DIFFUSEMATERIALSOURCE = 145,
  D3DRENDERSTATE_SPECULARMATERIALSOURCE = 146,
  D3DRENDERSTATE_AMBIENTMATERIALSOURCE = 147,
  D3DRENDERSTATE_EMISSIVEMATERIALSOURCE = 148,
};
constexpr uint32_t kRenderStateCount = 256;

enum GfxBlend : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

enum GfxCmpFunc : uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

enum GfxCull : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum GfxShade : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum GfxMaterialSource : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// Texture stage states (stage 0 only is drawn with).
enum GfxTextureStageState : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_ADDRESS = 12,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
};
constexpr uint32_t kTextureStageStateCount = 32;

enum GfxTextureOp : uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
};
enum GfxTextureArg : uint32_t {
  D3DTA_DIFFUSE = 0,
  D3DTA_CURRENT = 1,
  D3DTA_TEXTURE = 2,
  D3DTA_TFACTOR = 3,
  D3DTA_SPECULAR = 4,
  D3DTA_SELECTMASK = 0xF,
  D3DTA_COMPLEMENT = 0x10,
  D3DTA_ALPHAREPLICATE = 0x20,
};
enum GfxTextureAddress : uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
};
enum GfxTextureFilter : uint32_t {
  D3DTFG_POINT = 1,  // magnification; D3DTFN_* for minification have the same values
  D3DTFG_LINEAR = 2,
  D3DTFP_NONE = 1,  // mip filter
  D3DTFP_POINT = 2,
  D3DTFP_LINEAR = 3,
};

}  // namespace gfx
