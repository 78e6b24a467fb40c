// The scene's internal interface: the shared drawing surfaces, the sprite
// records and primitives, and the set-up, per-frame and tear-down operations
// of every element.  Only scene/ and its tests include this header.
#pragma once

#include "shell/sombrel.h"
#include "scene/vantrel.h"

// ---------------------------------------------------------- scene globals ----

// Set by CreateScene, released by DestroyScene (scene.cpp).
extern RECT rcScreen;        // the saver window's client area: the whole screen
extern RECT rcSky;           // the sky above the mountains; its bottom bobs with them
extern HDC hdcScreen;        // the window's DC, held for the scene's whole life
extern HPALETTE hPalette;    // the scene palette, from the bears' colour table
extern HDC hdcBack;          // the back buffer every element draws into
extern HBITMAP hbmBack;      // the back buffer's bitmap, selected into hdcBack
extern HDC hdcSprite;        // borrowed by DrawSprite for the strips' masked blits

// The frame counter and the shooting star's schedule (frame.cpp).
extern WORD nFrameCount;     // advanced at the start of every frame, wraps at 65536
extern WORD nNextShooter;    // the frame count at which the next shooting star is due

HBITMAP LoadDIBitmap(LPCSTR lpszName, LPCSTR lpszModule);
WORD DIBColorCount(const BITMAPINFOHEADER FAR* lpbi);
void CreateScenePalette(void);
void SetScenePaletteUse(HDC hdc, HPALETTE hpal, UINT uUse);

HRGN MakeUpdateRegion(void);

// A random draw's remainder by a span, 0 to nSpan - 1; a span that is not
// positive (a sky or screen too small for it) gives 0 instead of a division
// by zero.  The draw is made either way, so the sequence stays the same.
WORD PickRandom(INT nSpan);

// ---------------------------------------------------------------- sprites ----

// The leading fields of every bear and snowflake record.
struct SPRITE {
    WORD nCount;   // records in the element's block
    WORD nTick;    // the sprite's own update counter, wraps at 65536
    INT x;         // left edge in back-buffer coordinates
    INT y;         // top edge
    INT cx;        // width of one frame: half the strip's width
    INT cy;        // height of one frame
    INT dx;        // move of the current frame
    INT dy;
    WORD yFrame;   // top row of the current frame in the strip
};

void MoveSprite(LPINT px, LPINT py, INT cx, INT cy, INT dx, INT dy);
void DrawSprite(LPINT px, LPINT py, INT cx, INT cy, WORD yFrame, HBITMAP hbm);

// ------------------------------------------------------------------ bears ----

#define BEAR_FRAME_HEIGHT 100

struct BEARSPRITE : SPRITE {
    INT nDirection;   // the frame ping-pong: 1 forward, -1 backward
    WORD nSpeed;      // pixels to the right per frame in this pass
    float fA;         // the path's cubic, square, linear and constant terms
    float fB;
    float fC;
    float fD;
    HBITMAP hbm;      // the bear's own strip
    BITMAP bm;
};

extern BEARSPRITE FAR* lpBears;   // nBearCount() records, null while none exist
WORD nBearCount(void);
void AllocBears(void);
void InitBear(WORD i, LPCSTR lpszName);
void MoveBear(WORD i);
void DrawBear(WORD i);
void DestroyBears(void);
void JitterCoefficient(float FAR* pf, WORD n);

// ------------------------------------------------------------- snowflakes ----

#define SNOW_FRAME_HEIGHT 18

struct SNOWFLAKE : SPRITE {
    WORD nSpeed;      // the current step size, at least 1
    HBITMAP hbm;      // the flake's own strip
    BITMAP bm;
};

extern SNOWFLAKE FAR* lpSnowflakes;   // nSnowflakeCount() records, null while none exist
WORD nSnowflakeCount(void);
void AllocSnowflakes(void);
void InitSnowflake(WORD i, LPCSTR lpszName);
void MoveSnowflake(WORD i);
void DrawSnowflake(WORD i);
void DestroySnowflakes(void);

// ------------------------------------------------------ star and sparkles ----

struct STARINFO {
    INT x;       // the latest dot, star or sparkle
    INT y;
    INT xLast;   // where the next step starts
    INT yLast;
};

#define NUM_TWINKLE_COLORS 56
extern const BYTE aTwinkleIndex[NUM_TWINKLE_COLORS];
extern STARINFO FAR* lpStar;
void CreateStar(void);
void TwinkleStar(void);
void Sparkle(const RECT FAR* lprc, INT dx, INT dy);
COLORREF GetTwinkleColor(void);
void DestroyStar(void);

// ---------------------------------------------------------- shooting star ----

#define SHOOTER_RIGHT (-1)   // the run moves right
#define SHOOTER_LEFT (-2)    // the run moves left

struct SHOOTINGSTAR {
    INT bActive;
    INT x;
    INT y;
    INT xLast;
    INT yLast;
    INT nDir;
};

extern SHOOTINGSTAR FAR* lpShootingStar;
void CreateShootingStar(void);
void ResetShootingStar(void);
void SetShootingStarActive(BOOL bActive);
BOOL IsShootingStarActive(void);
void MoveShootingStar(void);
void DestroyShootingStar(void);

// -------------------------------------------------------------- mountains ----

#define BOB_RISING (-1)
#define BOB_SINKING (-2)

struct MOUNTAINS {
    INT xScroll;    // where the strip's left edge is drawn: 0 down to -(cxTile - 1)
    INT cxStrip;    // width drawn each frame
    INT cxTile;
    INT cyTile;     // also the band's height
    INT nBobDir;    // BOB_RISING or BOB_SINKING
    HDC hdcStrip;
    HBITMAP hbmStrip;
};

extern RECT rcMountains;
extern MOUNTAINS FAR* lpMountains;
extern WORD nScrollTick;   // advanced only while scrolling; lives as long as the program
extern WORD nBobTick;
void CreateMountains(void);
void MoveMountains(void);
void DestroyMountains(void);

// ------------------------------------------------------------------- logo ----

#define LOGO_HIDDEN (-4)
#define LOGO_DISSOLVING (-3)
#define LOGO_SHOWN (-2)
#define LOGO_REVEALING (-1)

struct LOGOINFO {
    INT nState;
    WORD nCounter;
    INT cxHalf;     // width of the image and of the mask
    INT cyLogo;
    HDC hdcLogo;
    HBITMAP hbmLogo;
};

extern RECT rcLogo;
extern LOGOINFO FAR* lpLogo;
// The dot pattern of the reveal and the dissolve; lives as long as the program.
extern WORD awPattern[8];
extern WORD nPatternIndex;
extern WORD nPatternStride;
extern WORD nPatternCells;
extern INT nPatternState;
void CreateLogo(void);
INT GetLogoState(void);
WORD GetLogoCounter(void);
void SetLogoCounter(WORD n);
void SetLogoState(INT nState);
void ClearLogo(void);
void DrawLogo(void);
void DestroyLogo(void);
