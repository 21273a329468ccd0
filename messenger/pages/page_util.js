// Utility script of the built-in pages: text, date, element search and image helpers.
// Every text that goes into markup passes htmlEscape; the clock can be set (setPageClock)
// so that relative times are the same on every run.

if (!String.prototype.trim) {
  String.prototype.trim = function () { return this.replace(/^\s+|\s+$/g, ""); };
}
Object.defineProperty(Array.prototype, "trim", {
  enumerable: false, configurable: true, writable: true,
  value: function () {
    for (var i = 0; i < this.length; i++) if (typeof this[i] === "string") this[i] = this[i].trim();
    return this;
  }
});

// The one HTML escape of the pages: & < > " ' become entities.
function htmlEscape(text) {
  if (text === undefined || text === null) return "";
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

// A single-quoted script literal that is also safe inside an HTML attribute: every
// character other than letters, digits, space, "_", "." and "-" as \uXXXX.
function jsStr(text) {
  var s = String(text === undefined || text === null ? "" : text), out = "'";
  for (var i = 0; i < s.length; i++) {
    var c = s.charAt(i);
    if (/[A-Za-z0-9 _.\-]/.test(c)) out += c;
    else out += "\\u" + ("000" + s.charCodeAt(i).toString(16)).slice(-4);
  }
  return out + "'";
}

function zeroFill(n, width) {
  var s = String(n);
  while (s.length < width) s = "0" + s;
  return s;
}

// The page clock: null follows the system clock; a number (ms since the epoch, local
// time) fixes "now".
var g_pageClock = null;
function setPageClock(ms) { g_pageClock = (ms === null || ms === undefined || ms === "") ? null : Number(ms); }
function pageNow() { return g_pageClock === null ? new Date() : new Date(g_pageClock); }

function periodAndHour(hour) {
  var h = parseInt(hour, 10) || 0;
  return (h < 12 ? "오전 " : "오후 ") + (h > 12 ? h - 12 : h);
}

// "yyyy-mm-dd hh:mi..." -> today "오전 h:mi", yesterday "어제", else "yyyy.m.d".
function GetTimeDateString2(text) {
  text = String(text || "");
  var y = parseInt(text.substr(0, 4), 10), mo = parseInt(text.substr(5, 2), 10), d = parseInt(text.substr(8, 2), 10);
  var hh = text.substr(11, 2), mi = parseInt(text.substr(14, 2), 10) || 0;
  if (isNaN(y) || isNaN(mo) || isNaN(d)) return "";
  var now = pageNow();
  var midnight = new Date(y, mo - 1, d, 0, 0, 0, 0);
  var days = Math.floor((now.getTime() - midnight.getTime()) / 86400000);
  if (days === 0) return periodAndHour(hh) + ":" + (mi < 10 ? "0" + mi : String(mi));
  if (days === 1) return "어제";
  return y + "." + mo + "." + d;
}

function GetTimeString(text) {
  text = String(text || "");
  return periodAndHour(text.substr(11, 2)) + ":" + zeroFill(parseInt(text.substr(14, 2), 10) || 0, 2);
}

var g_weekdays = ["일", "월", "화", "수", "목", "금", "토"];
function GetDateString(text) {
  text = String(text || "");
  var y = parseInt(text.substr(0, 4), 10), mo = parseInt(text.substr(5, 2), 10), d = parseInt(text.substr(8, 2), 10);
  var w = new Date(y, mo - 1, d).getDay();
  return y + "년 " + mo + "월 " + d + "일 " + g_weekdays[w] + "요일";
}

function replaceAll(text, target, replacement) {
  var s = String(text);
  for (var i = 0; i < 100; i++) {
    var next = s.replace(target, replacement);
    if (next === s) break;
    s = next;
  }
  return s;
}

// Links in an HTML-escaped text: http, https and ftp URLs, "www." words not after "/",
// and e-mail addresses. Entities of the escaped text end a link.
var g_linkChars = "(?:(?!&lt;|&gt;|&quot;|&#39;)[^\\s<>\"'])+";
var g_linkPattern = new RegExp("((?:https?|ftp):\\/\\/" + g_linkChars + ")|(^|[^\\/\\w.])(www\\." + g_linkChars +
  ")|([\\w.+\\-]+@[\\w\\-]+(?:\\.[\\w\\-]+)+)", "g");
function ReplaceHttpLink(text) {
  return String(text || "").replace(g_linkPattern, function (m, url, pre, www, mail) {
    if (url) return "<a href=\"" + url + "\" target=\"_blank\">" + url + "</a>";
    if (www) return pre + "<a href=\"http://" + www + "\" target=\"_blank\">" + www + "</a>";
    return "<a href=\"mailto:" + mail + "\" target=\"_blank\">" + mail + "</a>";
  });
}

function getElementByClassName(node, cls) {
  if (!node) return null;
  if (typeof node.className === "string" && node.className.indexOf(cls) >= 0) return node;
  for (var c = node.firstElementChild; c; c = c.nextElementSibling) {
    var r = getElementByClassName(c, cls);
    if (r) return r;
  }
  return null;
}

function getElementByClassName2(node, cls) {
  if (!node) return null;
  if (node.className === cls) return node;
  for (var c = node.firstElementChild; c; c = c.nextElementSibling) {
    var r = getElementByClassName2(c, cls);
    if (r) return r;
  }
  return null;
}

function fn_resizeImg(img, width, height) {
  var w = img.naturalWidth || img.width, h = img.naturalHeight || img.height;
  if (!w || !h) return;
  if (height === "*") {
    if (w > width) { img.style.width = width + "px"; img.style.height = Math.round(h * width / w) + "px"; }
    return;
  }
  var k = Math.min(width / w, height / h);
  img.style.width = Math.round(w * k) + "px";
  img.style.height = Math.round(h * k) + "px";
}

function showDivObj(id, show) {
  var e = typeof id === "string" ? document.getElementById(id) : id;
  if (e) e.style.display = show ? "" : "none";
}

function ClearValue(input, placeholder) { if (input.value === placeholder) input.value = ""; }
function SetDefaultValue(input, placeholder) { if (input.value.trim() === "") input.value = placeholder; }

function getFileExt(name) {
  name = String(name || "");
  var i = name.lastIndexOf(".");
  return i < 0 ? "" : name.substr(i + 1).toLowerCase();
}

function getFileNameNoExt(name) {
  name = String(name || "");
  var i = name.lastIndexOf(".");
  return i < 0 ? name : name.substr(0, i);
}

// Drops the function-valued attribute properties of an element and its descendants
// before it is removed or emptied.
function purge(el) {
  if (!el) return;
  var a = el.attributes;
  if (a) for (var i = 0; i < a.length; i++) if (typeof el[a[i].name] === "function") el[a[i].name] = null;
  for (var c = el.firstElementChild; c; c = c.nextElementSibling) purge(c);
}
