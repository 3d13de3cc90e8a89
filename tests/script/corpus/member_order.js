// Long objects and arrays after additions, removals and renamings: dumps and JSON text keep the
// order of addition, lookups find the first of repeated names, lengths follow the digit names.
var o = {k: 1, j: 2, k: 3};
for (var i = 0; i < 12; i++) { o["m" + i] = i; }
o.k = 9;
o.dump();
var text = JSON.stringify(o, 0);
text.dump();

var a = [];
for (var i = 0; i < 16; i++) { a[i] = i % 4; }
a[30] = 3;
a.remove(3);
a.remove(0);
a.dump();
var len = a.length;
len.dump();
a[len] = "end";
var last = a[len];
last.dump();
text = JSON.stringify(a, 0);
text.dump();

// An object that borrows the array methods: its names are renamed by their digits, some onto
// names already there.
var w = {prototype: Array};
for (var i = 0; i < 10; i++) { w["x" + i] = i; w["" + i] = 7; }
w["00"] = 5; w["007"] = 6;
w.remove(7);
w.dump();
var first = w["0"];
first.dump();
var x4 = w.x4;
x4.dump();
