// String, Integer, Array, JSON, copy and nested-run natives.
var s = "abc";
var str = [s.indexOf(""), s.indexOf("c"), s.indexOf("x"), s.charAt(3), s.charAt(1), s.charCodeAt(-1), s.charCodeAt(0),
           s.substring(1, 3), s.substring(3, 1), s.substring(-1, 2), s.substring(0, 4), String.fromCharCode(65),
           String.fromCharCode(256), charToInt("A"), charToInt(65), charToInt(""), charToInt('\xE9')];
str.dump();
var csv = "one,two,,three,";
var parts = csv.split(",");
parts.dump();
var multi = "a<>b<>c";
var mparts = multi.split("<>");
mparts.dump();
var chars = s.split("");
chars.dump();
var none = "";
var empty = none.split(",");
empty.dump();
var ints = [Integer.parseInt("010"), Integer.parseInt("0x1F"), Integer.parseInt("12abc"), Integer.parseInt("abc"),
            Integer.parseInt("  -42"), Integer.parseInt("99999999999"), Integer.parseInt("-99999999999"),
            Integer.valueOf("7"), Integer.valueOf("77")];
ints.dump();
var arr = [1, 2, 1, 3];
var had = arr.contains(1);
arr.remove(1);
var arr2 = [had, arr.contains(1), arr.length];
arr.dump();
arr2.dump();
var gaps = [];
gaps[0] = "x";
gaps[2] = 5;
var joined = gaps.join(",");
joined.dump();
var nested = {list: [1, {k: "v"}], n: null, u: undefined, d: 0.5, f: function(a, b) { return a; }};
var json = JSON.stringify(nested, 0);
json.dump();
var cls = {shared: 1};
var orig = {prototype: cls, own: {v: 1}};
var copy = orig.clone();
copy.own.v = 2;
var cl = [copy.prototype == cls, orig.own.v, copy.own.v];
cl.dump();
exec("var fromExec = 6 * 7;");
fromExec.dump();
var ev = eval("fromExec + 1");
ev.dump();
var same = eval("cls");
same.shared = 9;
cls.dump();
