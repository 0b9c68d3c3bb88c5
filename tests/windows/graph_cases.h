// Video through the overlay filter in the system's own filter graph.
#pragma once

// Every frame of our YUY2 push source reaches the Sample Grabber byte for byte, no layer shown.
bool CheckFramesPassUnchanged();
// A caption drawn with the system's GDI changes pixels in its box at the top left, and no others.
bool CheckCaptionChangesOnlyItsBox();
// An image slot loaded from a BMP file draws over its box at the top left, and nowhere else.
bool CheckImageSlotFromBmp();
