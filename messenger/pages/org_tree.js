// Organisation tree of the main page: the department array the program fills, and the
// tree built from it (the root department of type "R", children by list order, then name).

var g_deptArr = [];
var g_orgTree = null;

// Where each department seq first stands in g_deptArr; rebuilt whenever the array is
// not the one it was made for.
var g_deptPos = null, g_deptPosArr = null, g_deptPosLen = -1;

function deptPositions() {
  if (g_deptPosArr !== g_deptArr || g_deptPosLen !== g_deptArr.length) {
    g_deptPos = new Map();
    for (var i = 0; i < g_deptArr.length; i++)
      if (!g_deptPos.has(g_deptArr[i].seq)) g_deptPos.set(g_deptArr[i].seq, i);
    g_deptPosArr = g_deptArr;
    g_deptPosLen = g_deptArr.length;
  }
  return g_deptPos;
}

function InitDeptListInfo() {
  g_deptArr = [];
  g_orgTree = null;
  var t = document.getElementById("orgTree");
  if (t) { purge(t); t.innerHTML = ""; }
}

// app 1 seq, 2 name, 3 company code, 4 type, 5 head-office seq, 6 parent seq, 7 list order, 8 depth
function AddDeptObjWithAppValue(deptSeq) {
  var dept = { seq: String(deptSeq), name: getAppValue(2), comp: getAppValue(3), type: getAppValue(4),
    headSeq: getAppValue(5), parent: getAppValue(6), order: getAppValue(7), depth: getAppValue(8), active: true };
  var pos = deptPositions(), i = pos.get(dept.seq);
  if (i !== undefined) { g_deptArr[i] = dept; return; }
  pos.set(dept.seq, g_deptArr.length);
  g_deptArr.push(dept);
  g_deptPosLen = g_deptArr.length;
}

function findDept(seq) {
  var i = deptPositions().get(String(seq));
  return i === undefined ? null : g_deptArr[i];
}

// The departments under each parent seq, in array order (one pass over the array).
function deptChildren() {
  var kids = new Map();
  for (var i = 0; i < g_deptArr.length; i++) {
    var d = g_deptArr[i], list = kids.get(d.parent);
    if (!list) kids.set(d.parent, (list = []));
    list.push(d);
  }
  return kids;
}

// index (optional): the children map and the seqs already in the tree, kept over one build.
function addDeptToTree(tree, dept, parentSeq, index) {
  if (!index) index = { kids: deptChildren(), added: null };
  if (!dept || !dept.seq || dept.seq === "0" || !findDept(dept.seq)) return;
  if (index.added ? index.added.has(dept.seq) : tree.findNode(dept.seq)) return;
  tree.add(dept.seq, parentSeq, dept.name, function () { RequestSelectOrgDept(dept.seq); });
  if (index.added) index.added.add(dept.seq);
  var kids = [], under = index.kids.get(dept.seq) || [];
  for (var i = 0; i < under.length; i++) if (under[i].seq !== dept.seq) kids.push(under[i]);
  kids.sort(function (a, b) {
    var oa = Number(a.order) || 0, ob = Number(b.order) || 0;
    if (oa !== ob) return oa - ob;
    return a.name < b.name ? -1 : (a.name > b.name ? 1 : 0);
  });
  for (var k = 0; k < kids.length; k++) addDeptToTree(tree, kids[k], dept.seq, index);
}

function FinalDeptListInfo() {
  var root = null;
  for (var i = 0; i < g_deptArr.length; i++) if (g_deptArr[i].type === "R") { root = g_deptArr[i]; break; }
  if (!root) { alert("NOT FOUND ROOT DEPT (1)"); return; }
  var d = new dTree("g_orgTree");
  d.config.target = "right";
  d.config.folderLinks = true;
  d.config.useCookies = false;
  var e = g_imgRoot + "empty.gif";
  d.icon.root = e; d.icon.folder = e; d.icon.folderOpen = e; d.icon.node = e;
  var t = g_imgRoot + "dtree/";
  d.icon.empty = t + "empty.gif"; d.icon.line = t + "line.gif"; d.icon.join = t + "join.gif";
  d.icon.joinBottom = t + "joinbottom.gif"; d.icon.plus = t + "plus.gif"; d.icon.plusBottom = t + "plusbottom.gif";
  d.icon.minus = t + "minus.gif"; d.icon.minusBottom = t + "minusbottom.gif"; d.icon.nlPlus = t + "nolines_plus.gif";
  d.icon.nlMinus = t + "nolines_minus.gif";
  addDeptToTree(d, root, -1, { kids: deptChildren(), added: new Set() });
  g_orgTree = d;
  var el = document.getElementById("orgTree");
  if (el) { purge(el); el.innerHTML = d.toString(); }
}

// Opens the tree down to the department, selects it and asks for its users.
function RequestSelectOrgDept(deptSeq) {
  if (g_orgTree) g_orgTree.openTo(String(deptSeq), true);
  SendToApp("RequestSelectOrgDept", deptSeq);
}
