// Shared script of the built-in pages: sign-in values, the app-value cells, the command
// senders, click reports, the profile card and the room-kind tests.
//
// Commands go to the program through the web view's message handler "orvi" as
// "<token> appscript:ToApp(command\farg...)". The program hands the page its token after
// each load; commands sent before it arrives wait in order and follow it.

var APD = "\f";
var g_productType = "", g_mySEQ = 0, g_token = "", g_webRoot = "", g_resRootDir = "", g_imgRoot = "",
  g_profileRoot = "", g_downloadServletUrl = "", g_statusMode = "";
var g_defaultUserImg = "img_nophoto_45.gif", g_defaultUserImgL = "img_nophoto_80.gif",
  g_defaultGroupImg = "img_groupphoto_45.gif", g_defaultGroupImgL = "img_groupphoto_80.gif";
var g_usePhone = false, g_phoneAsterisk = false, g_noPstn = false, g_shareTab = false;

var orviPost = (function () {
  var token = null, waiting = [];
  function post(text) {
    try { window.webkit.messageHandlers.orvi.postMessage(token + " " + text); } catch (e) {}
  }
  window.orviReceiveToken = function (t) {
    if (token !== null) return;
    token = String(t);
    var q = waiting;
    waiting = [];
    for (var i = 0; i < q.length; i++) post(q[i]);
  };
  return function (text) { if (token === null) waiting.push(text); else post(text); };
})();

// New windows: web and mail addresses open outside the program (the program decides).
function orviOpenExternal(url) { orviPost("orvi-open:" + String(url)); }

// Sends a command with its arguments; a form feed inside an argument becomes a space.
function SendToApp(command) {
  var url = "appscript:ToApp(" + command;
  for (var i = 1; i < arguments.length; i++) {
    var a = arguments[i];
    url += APD + String(a === undefined || a === null ? "" : a).replace(/\f/g, " ");
  }
  orviPost(url + ")");
}

function stopBubble(ev) {
  ev = ev || window.event;
  if (ev && ev.stopPropagation) ev.stopPropagation();
}

// Right and double clicks: the program gets the point and the element under it.
(function () {
  function textOf(node, cls) {
    var e = node ? getElementByClassName2(node, cls) : null;
    return e ? (e.innerText || e.textContent || "") : "";
  }
  function report(kind, ev) {
    var n = ev.target;
    while (n && n.nodeType === 1 && !n.id) n = n.parentNode;
    if (n && n.nodeType !== 1) n = null;
    var info = {
      kind: kind, x: ev.clientX, y: ev.clientY, id: n ? n.id : "",
      cls: n && typeof n.className === "string" ? n.className : "",
      userName: textOf(n, "userName"), content: textOf(n, "content_msg")
    };
    orviPost("orvi-click:" + JSON.stringify(info));
  }
  document.addEventListener("contextmenu", function (ev) { ev.preventDefault(); report("R", ev); }, true);
  document.addEventListener("dblclick", function (ev) { report("D", ev); }, true);
})();

function setInfo(productType, mySEQ, token, webRoot, resRootDir, imgRoot, profileRoot, downloadServletUrl, moreInfo, stat) {
  g_productType = productType || "";
  g_mySEQ = mySEQ || 0;
  g_token = token || "";
  g_webRoot = webRoot || "";
  g_resRootDir = resRootDir || "";
  g_imgRoot = imgRoot || "";
  g_profileRoot = profileRoot || "";
  g_downloadServletUrl = downloadServletUrl || "";
  g_statusMode = stat || "";
  moreInfo = String(moreInfo || "");
  g_usePhone = moreInfo.indexOf("PHONE") >= 0;
  g_phoneAsterisk = moreInfo.indexOf("ASTERISK") >= 0;
  g_noPstn = moreInfo.indexOf("NO_PSTN") >= 0;
  g_shareTab = moreInfo.indexOf("SHARE_TAB") >= 0;
  var link = document.createElement("link");
  link.rel = "stylesheet";
  link.type = "text/css";
  link.href = g_resRootDir + "styles/master.css";
  document.getElementsByTagName("head")[0].appendChild(link);
  if (typeof setInfoDone === "function") setInfoDone();
}

// The app-value elements, looked up once (again when one was replaced).
var g_appValueElements = [];

function appValueElement(n) {
  var e = g_appValueElements[n];
  if (!e || !e.isConnected) e = g_appValueElements[n] = document.getElementById("app_value" + n);
  return e;
}

function getAppValue(n) {
  var e = appValueElement(n);
  return e ? String(e.textContent).trim() : "";
}

function setAppValue(n, value) {
  var e = appValueElement(n);
  if (!e) return;
  var text = String(value === undefined || value === null ? "" : value).trim(), t = e.firstChild;
  // The element's one text node takes the new text in place: the same text, no new node.
  if (t && t.nodeType === 3 && !t.nextSibling) t.data = text;
  else e.textContent = text;
}

function setAppValueAll() {
  for (var i = 1; i <= 12; i++) setAppValue(i, arguments[i - 1]);
}

function getDefaultImgPath(isGroup) {
  return g_imgRoot + (isGroup ? g_defaultGroupImg : g_defaultUserImg);
}

function getProfileImgPath(file, isGroup) {
  if (isGroup) return g_imgRoot + g_defaultGroupImg;
  if (!file) return g_imgRoot + g_defaultUserImg;
  return g_profileRoot + file;
}

// First failure: the alternative picture; a second failure of the same image: one alert.
function onImgError(img, alternative) {
  if (img.alt === "T") {
    img.onerror = null;
    alert(img.src);
    return;
  }
  img.alt = "T";
  img.src = alternative;
}

// An <img> with the fallback to the default picture; every value escaped.
function imgTag(src, fallback, attrs) {
  return "<img src=\"" + htmlEscape(src) + "\" onerror=\"onImgError(this, " + jsStr(fallback) + ")\" " +
    (attrs || "") + " />";
}

function isGroupRoom(kind) { return kind === "M" || kind === "X"; }
function isSendRoom(kind) { return kind === "S" || kind === "M" || kind === "X"; }
function isFunctionRoom(kind) { return isSendRoom(kind); }
function isReadCountRoom(kind) { return kind === "S" || kind === "M"; }

function editProfile() { closeProfileDiv(); SendToApp("editProfile"); }
function editPassWD() { closeProfileDiv(); SendToApp("editPassWD"); }

function openProfileDiv(seq, gubn) {
  stopBubble();
  SendToApp("openProfileDiv", seq, gubn);
}

function closeProfileDiv() {
  stopBubble();
  var d = document.getElementById("profilediv");
  if (d && d.style.display !== "none") {
    purge(d);
    d.innerHTML = "";
    d.style.display = "none";
  }
}

function isProfileShown() {
  var d = document.getElementById("profilediv");
  return !!(d && d.style.display !== "none" && d.innerHTML !== "");
}

function checkAndHideProfile(ev) {
  ev = ev || window.event;
  if (!isProfileShown() || !ev) return;
  var n = ev.target;
  while (n && n.nodeType === 1 && !n.id) n = n.parentNode;
  if (n && n.id === "profilediv_body") return;
  var d = document.getElementById("profilediv");
  purge(d);
  d.innerHTML = "";
  d.style.display = "none";
}

function CreateRoomS(seqs) { SendToApp("CreateRoomS", seqs); }
function CreateRoomG(group) { SendToApp("CreateRoomG", group); }
function CreateRoomD(dept) { SendToApp("CreateRoomD", dept); }
function CreateRoomR(room) { SendToApp("CreateRoomR", room); }
function buddyAddReq(seq) { SendToApp("BuddyAdd", seq); }
function buddyDelReq(seq) { SendToApp("BuddyDel", seq); }
function buddyPhoneReq(seq, number, name) { stopBubble(); SendToApp("Click2Call", seq, "LINE", number, name); }
function buddyHPReq(seq, number, name) { stopBubble(); SendToApp("Click2Call", seq, "HP", number, name); }

function favClick(img, seq) {
  stopBubble();
  if (String(img.src).indexOf("icon_favorite_off.png") >= 0) {
    img.src = g_imgRoot + "icon_favorite.png";
    img.alt = "즐겨찾기 해제";
  } else {
    img.src = g_imgRoot + "icon_favorite_off.png";
    img.alt = "즐겨찾기 등록";
  }
  SendToApp("BuddyFavorite", seq);
}

// The profile card from app values 1..12: seq, name, photo, grade, status text, e-mail,
// extension, mobile, company text, department, buddy, favourite.
function ProfileDivWithAppValue(useridx, gubn, active) {
  var div = document.getElementById("profilediv");
  if (!div) return;
  var seq = getAppValue(1), name = getAppValue(2), photo = getAppValue(3), grade = getAppValue(4),
    intro = getAppValue(5), mail = getAppValue(6), ext = getAppValue(7), mobile = getAppValue(8),
    company = getAppValue(9), dept = getAppValue(10), buddy = getAppValue(11) === "Y", fav = getAppValue(12) === "Y";
  if (mail.length > 20) mail = mail.substr(0, 20) + "...";
  var own = String(useridx) === String(g_mySEQ);
  var q = jsStr(useridx);
  var h = "<div id=\"profilediv_body\" class=\"Popup_MyprofileInner\">";
  h += "<img class=\"pclose\" src=\"" + htmlEscape(g_imgRoot + "btnimg_popup_close.gif") + "\" onclick=\"closeProfileDiv()\" />";
  h += "<div class=\"pphoto\">" + imgTag(getProfileImgPath(photo, false), g_imgRoot + g_defaultUserImgL, "class=\"pimg\"") + "</div>";
  h += "<div class=\"pname\"><b class=\"userName\">" + htmlEscape(name) + "</b> <span class=\"pgrade\">" + htmlEscape(grade) + "</span>";
  if (!own && buddy) {
    h += " <img class=\"pfav\" src=\"" + htmlEscape(g_imgRoot + (fav ? "icon_favorite.png" : "icon_favorite_off.png")) +
      "\" alt=\"" + (fav ? "즐겨찾기 해제" : "즐겨찾기 등록") + "\" onclick=\"favClick(this, " + q + ")\" />";
  }
  h += "</div>";
  h += "<div class=\"pdept\">" + (String(active) === "0" ? "<span style=\"color:red\">(퇴직자)</span>" : htmlEscape(dept)) + "</div>";
  if (g_productType === "Quen") {
    h += "<table class=\"infoAreaMy\">" +
      "<tr><td>교내번호: " + htmlEscape(ext) + "</td></tr>" +
      "<tr><td>메일: " + htmlEscape(mail) + "</td></tr>" +
      "<tr><td>휴대폰: " + htmlEscape(mobile) + "</td></tr>" +
      "<tr><td>교번: " + htmlEscape(company) + "</td></tr></table>";
  } else {
    h += "<table class=\"infoArea\">" +
      "<tr><td>메일: " + htmlEscape(mail) + "</td></tr>" +
      "<tr><td>내선: " + htmlEscape(ext) + "</td></tr>" +
      "<tr><td>휴대폰: " + htmlEscape(mobile) + "</td></tr></table>";
  }
  h += "<div class=\"pintro\">" + htmlEscape(intro) + "</div><div class=\"pbtns\">";
  var arg = jsStr;
  if (own) {
    h += "<button type=\"button\" onclick=\"editProfile()\">프로필 변경</button>";
    h += "<button type=\"button\" onclick=\"editPassWD()\">패스워드 변경</button>";
  } else {
    h += "<button type=\"button\" onclick=\"CreateRoomS(" + q + ");closeProfileDiv()\">1:1대화</button>";
    if (buddy) h += "<button type=\"button\" onclick=\"buddyDelReq(" + q + ");closeProfileDiv()\">동료삭제</button>";
    else h += "<button type=\"button\" onclick=\"buddyAddReq(" + q + ");closeProfileDiv()\">동료추가</button>";
    if (g_usePhone) {
      if (ext !== "") {
        h += "<button type=\"button\" onclick=\"buddyPhoneReq(" + q + ", " + arg(ext) + ", " + arg(name) +
          ");closeProfileDiv()\"><img src=\"" + htmlEscape(g_imgRoot + "icon_phone01.png") + "\" />" +
          (g_productType === "RDW" ? "통화" : "내선") + "</button>";
      }
      if (mobile !== "" && !g_noPstn) {
        h += "<button type=\"button\" onclick=\"buddyHPReq(" + q + ", " + arg(mobile) + ", " + arg(name) +
          ");closeProfileDiv()\"><img src=\"" + htmlEscape(g_imgRoot + "icon_phone02.png") + "\" />휴대폰</button>";
      }
    }
  }
  h += "</div></div>";
  if (String(gubn) !== "P") return;
  purge(div);
  div.innerHTML = h;
  div.style.display = "block";
}
