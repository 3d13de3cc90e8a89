// Loop bodies may run 8191 times; inner loops count afresh.
var i = 0;
while (i < 8191) i++;
i.dump();
var n = 0;
for (var j = 0; j < 8191; j++) n++;
n.dump();
j.dump();
var total = 0;
for (var a = 0; a < 3; a++) { var b = 0; while (b < 8000) { b++; total++; } }
total.dump();
