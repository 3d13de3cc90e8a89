// text: a line that walks and a counter
move(40 + 30 * Math.sin(time), y_res / 2);
printTo("velmora script drawing");
printAt(40, 40, "time " + Math.round(time * 10) / 10);
printAt(40, 60, "btn1 " + btn1 + " val1 " + val1);
