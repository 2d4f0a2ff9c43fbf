#pragma once
// Dialog templates of the controls tests, published by the test program: 300, a strip of two
// statics for the text bar; 400, a page like the options page for the screenshot.

#define ID_TITLE 6519
#define ID_WIDTH_LABEL 7679
#define ID_HEIGHT_LABEL 7680
#define ID_WIDTH 1020
#define ID_HEIGHT 1021
#define ID_ON 6500
