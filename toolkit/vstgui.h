// The widget toolkit in one include: frame, views, controls, bitmaps, drawing
// and the editor base.
#pragma once

#include "toolkit/aeffguieditor.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"
#include "toolkit/cknob.h"
#include "toolkit/conoffbutton.h"
#include "toolkit/ctextlabel.h"
#include "toolkit/cview.h"
#include "toolkit/cvumeter.h"
