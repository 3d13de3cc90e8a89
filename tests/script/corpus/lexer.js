// Number and string forms, comments.
var n = [0x1F, 010, 08, 1e+5, 1.5e-3, 2.5, 077];
n.dump(); /* a block comment /* does not nest */
var s = ["tab\there", 'oct\101 hex\x41', 'bell\a', "quote\"in", 'single\'in', "line\nfeed"];
// a line comment
var q = JSON.stringify(s, 0);
q.dump();
