// fails on purpose: a box is drawn, then an unknown function stops the run
color(255, 255, 0);
square(100, 100, 200, 120);
undefinedFunction(1);
square(400, 100, 200, 120);
