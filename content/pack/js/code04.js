// source mapping: slot 1's picture shown through a disc and a window
if (init) { mapSrc(src2); }
fillSrc(src2);
circle(mouse_x, mouse_y, 120, 1);
blitSrc(20, 20, 200, 150, 0, 0);
fillSrc(0);
col(1);
rect(20, 20, 200, 150);
