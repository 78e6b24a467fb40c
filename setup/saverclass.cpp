// VANTREL parts of the saver window's class: the icon and the scene's
// background brush, which start-up fetches through the product module.
#include "shell/sombrel.h"
#include "scene/vantrel.h"

HICON LoadSaverIcon(void)
{
    HICON hIcon = LoadIcon(hInst, MAKEINTRESOURCE(IDI_SAVER));

    if (!hIcon)
        REPORT(IDE_LOADICON, szVantrel);
    return hIcon;
}

HBRUSH GetSaverBrush(void)
{
    HBRUSH hbr = (HBRUSH)GetStockObject(BLACK_BRUSH);

    if (!hbr)
        REPORT(IDE_GETSTOCKOBJECT, szVantrel);
    return hbr;
}
