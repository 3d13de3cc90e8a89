// A value that refers to itself prints, writes and copies once, then stops.
var a = {name: "a"};
a.self = a;
a.dump();
var j = JSON.stringify(a, 0);
j.dump();
var c = a.clone();
c.dump();
