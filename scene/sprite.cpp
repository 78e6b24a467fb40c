// VANTREL: the two primitives every sprite uses.  MoveSprite applies the
// frame's move and blacks out where the sprite was; DrawSprite blits the
// current frame of a strip through its mask into the back buffer.
//
// A strip is 2 * cx wide: the picture half on black at the left, the mask
// half (white where transparent) at the right; frame k starts at row k * cy.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// None: the primitives work on the caller's record and the scene globals.

void MoveSprite(LPINT px, LPINT py, INT cx, INT cy, INT dx, INT dy)
{
    *px = (INT)(*px + dx);
    *py = (INT)(*py + dy);

    RECT rcOld, rcClip;
    rcOld.left = (INT)(*px - dx);
    rcOld.top = (INT)(*py - dy);
    rcOld.right = (INT)(rcOld.left + cx);
    rcOld.bottom = (INT)(rcOld.top + cy);
    // Only the test uses the intersection: the whole old rectangle is blacked
    // out, and the bitmap's edges clip the fill.
    if (IntersectRect(&rcClip, &rcOld, &rcScreen)) {
        if (!PatBlt(hdcBack, rcOld.left, rcOld.top, cx, cy, BLACKNESS))
            REPORT(IDE_PATBLT, szVantrel);
    }
}

void DrawSprite(LPINT px, LPINT py, INT cx, INT cy, WORD yFrame, HBITMAP hbm)
{
    RECT rcSprite, rcClip;
    rcSprite.left = *px;
    rcSprite.top = *py;
    rcSprite.right = (INT)(*px + cx);
    rcSprite.bottom = (INT)(*py + cy);
    if (!IntersectRect(&rcClip, &rcSprite, &rcScreen))
        return;

    HBITMAP hbmOld = (HBITMAP)SelectObject(hdcSprite, hbm);
    if (!hbmOld)
        REPORT(IDE_SELECTOBJECT, szVantrel);
    // (back AND mask) OR picture: the mask has no 1 bit that the picture
    // lacks, so opaque pixels take the picture and transparent ones keep the back.
    if (!BitBlt(hdcBack, *px, *py, cx, cy, hdcSprite, cx, (INT)yFrame, SRCAND))
        REPORT(IDE_BITBLT, szVantrel);
    if (!BitBlt(hdcBack, *px, *py, cx, cy, hdcSprite, 0, (INT)yFrame, SRCPAINT))
        REPORT(IDE_BITBLT, szVantrel);
    if (!SelectObject(hdcSprite, hbmOld))
        REPORT(IDE_SELECTOBJECT, szVantrel);
}
