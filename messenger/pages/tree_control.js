// Tree control of the main page (our own): nodes added by id and parent id, drawn as
// nested blocks with line and toggle pictures. The tree lives in a global variable whose
// name the constructor takes; the drawn nodes call back into it by that name from their
// onclick handlers, and node actions are functions kept by the tree, never script text.
//
//   var d = new dTree("d");  d.config.useLines = true;  d.icon.plus = "...";
//   d.add(id, pid, name, action, title);  el.innerHTML = d.toString();  d.openTo(id, true);

function dTreeNode(id, pid, name, action, title, target, icon, iconOpen, open) {
  this.id = id;
  this.pid = pid;
  this.name = name;
  this.action = action;  // a function(node) or null
  this.title = title;
  this.target = target;
  this.icon = icon;
  this.iconOpen = iconOpen;
  this._io = !!open;  // open
  this._is = false;   // selected
  this._ls = false;   // last sibling
  this._hc = false;   // has children
  this._ai = 0;       // index in the node array
  this._p = null;     // parent node
}

function dTree(objName) {
  if (!/^[A-Za-z_$][\w$]*$/.test(String(objName))) throw new Error("tree name must be an identifier");
  this.obj = objName;
  this.config = { target: null, folderLinks: true, useSelection: true, useCookies: false, useLines: true,
    useIcons: true, closeSameLevel: false, inOrder: false };
  this.icon = { root: "", folder: "", folderOpen: "", node: "", empty: "", line: "", join: "", joinBottom: "",
    plus: "", plusBottom: "", minus: "", minusBottom: "", nlPlus: "", nlMinus: "" };
  this.aNodes = [];
  this.aIndent = [];
  this.root = new dTreeNode(-1);
  this.selectedNode = null;
  this.selectedFound = false;
  this.completed = false;
}

dTree.prototype.add = function (id, pid, name, action, title, target, icon, iconOpen, open) {
  this.aNodes[this.aNodes.length] = new dTreeNode(id, pid, name, action, title, target, icon, iconOpen, open);
};

// The node with the id, or null; its index in the node array, or -1.
dTree.prototype.findNode = function (id) {
  var i = this.findNodeNum(id);
  return i < 0 ? null : this.aNodes[i];
};
dTree.prototype.findNodeNum = function (id) {
  for (var i = 0; i < this.aNodes.length; i++) if (String(this.aNodes[i].id) === String(id)) return i;
  return -1;
};

dTree.prototype.toString = function () {
  // The node indices under each parent id, in node order, for this drawing.
  this._kids = new Map();
  for (var n = 0; n < this.aNodes.length; n++) {
    var key = String(this.aNodes[n].pid), list = this._kids.get(key);
    if (!list) this._kids.set(key, (list = []));
    list.push(n);
  }
  var str = "<div class=\"dtree\">\n";
  str += this.addNode(this.root);
  str += "</div>";
  this._kids = null;
  if (!this.selectedFound) this.selectedNode = null;
  this.completed = true;
  return str;
};

dTree.prototype.addNode = function (pNode) {
  var str = "", kids = this._kids ? this._kids.get(String(pNode.id)) || [] : null;
  for (var k = 0, count = kids ? kids.length : this.aNodes.length; k < count; k++) {
    var n = kids ? kids[k] : k, cn = this.aNodes[n];
    if (String(cn.pid) !== String(pNode.id)) continue;
    cn._p = pNode;
    cn._ai = n;
    this.setCS(cn);
    if (!cn.target && this.config.target) cn.target = this.config.target;
    if (this.config.useSelection && cn.id === this.selectedNode && !this.selectedFound) {
      cn._is = true;
      this.selectedNode = n;
      this.selectedFound = true;
    }
    str += this.node(cn, n);
    if (cn._ls) break;
  }
  return str;
};

dTree.prototype.node = function (node, nodeId) {
  var o = this.obj;
  var str = "<div class=\"dTreeNode\">" + this.indent(node, nodeId);
  if (this.config.useIcons) {
    if (!node.icon) node.icon = this.root.id === node.pid ? this.icon.root : (node._hc ? this.icon.folder : this.icon.node);
    if (!node.iconOpen) node.iconOpen = node._hc ? this.icon.folderOpen : this.icon.node;
    if (this.root.id === node.pid) { node.icon = this.icon.root; node.iconOpen = this.icon.root; }
    str += "<img id=\"i" + o + nodeId + "\" src=\"" + htmlEscape(node._io ? node.iconOpen : node.icon) + "\" alt=\"\" />";
  }
  var clickable = node.action || (node._hc && this.config.folderLinks);
  str += "<a id=\"s" + o + nodeId + "\" class=\"" + (this.config.useSelection && node._is ? "nodeSel" : "node") + "\"" +
    (node.title ? " title=\"" + htmlEscape(node.title) + "\"" : "") +
    (clickable ? " onclick=\"" + o + ".click(" + nodeId + ")\"" : "") + ">" + htmlEscape(node.name) + "</a></div>";
  if (node._hc) {
    str += "<div id=\"d" + o + nodeId + "\" class=\"clip\" style=\"display:" +
      ((this.root.id === node.pid || node._io) ? "block" : "none") + ";\">" + this.addNode(node) + "</div>";
  }
  this.aIndent.pop();
  return str;
};

dTree.prototype.indent = function (node, nodeId) {
  var str = "";
  if (this.root.id !== node.pid) {
    for (var n = 0; n < this.aIndent.length; n++)
      str += "<img src=\"" + htmlEscape(this.aIndent[n] === 1 && this.config.useLines ? this.icon.line : this.icon.empty) + "\" alt=\"\" />";
    this.aIndent.push(node._ls ? 0 : 1);
    if (node._hc) {
      str += "<img id=\"j" + this.obj + nodeId + "\" onclick=\"" + this.obj + ".o(" + nodeId + ")\" src=\"" +
        htmlEscape(this.toggleIcon(node)) + "\" alt=\"\" />";
    } else {
      str += "<img src=\"" + htmlEscape(this.config.useLines ? (node._ls ? this.icon.joinBottom : this.icon.join) : this.icon.empty) +
        "\" alt=\"\" />";
    }
  } else {
    this.aIndent.push(0);
  }
  return str;
};

dTree.prototype.toggleIcon = function (node) {
  if (this.config.useLines)
    return node._io ? (node._ls ? this.icon.minusBottom : this.icon.minus) : (node._ls ? this.icon.plusBottom : this.icon.plus);
  return node._io ? this.icon.nlMinus : this.icon.nlPlus;
};

// Children and last-sibling flags of a node.
dTree.prototype.setCS = function (node) {
  if (this._kids) {
    var own = this._kids.get(String(node.id)), sibs = this._kids.get(String(node.pid));
    if (own && own.length) node._hc = true;
    if (sibs && this.aNodes[sibs[sibs.length - 1]].id === node.id) node._ls = true;
    return;
  }
  var lastId;
  for (var n = 0; n < this.aNodes.length; n++) {
    if (String(this.aNodes[n].pid) === String(node.id)) node._hc = true;
    if (String(this.aNodes[n].pid) === String(node.pid)) lastId = this.aNodes[n].id;
  }
  if (lastId === node.id) node._ls = true;
};

// A click on a node's label: select it and run its action; a folder without an action
// opens or closes.
dTree.prototype.click = function (id) {
  var node = this.aNodes[id];
  if (!node) return;
  if (!node.action && node._hc) { this.o(id); return; }
  this.s(id);
  if (typeof node.action === "function") node.action(node);
};

dTree.prototype.s = function (id) {
  if (!this.config.useSelection) return;
  var cn = this.aNodes[id];
  if (!cn) return;
  if (this.selectedNode !== id) {
    if (this.selectedNode || this.selectedNode === 0) {
      var old = document.getElementById("s" + this.obj + this.selectedNode);
      if (old) old.className = "node";
      if (this.aNodes[this.selectedNode]) this.aNodes[this.selectedNode]._is = false;
    }
    var e = document.getElementById("s" + this.obj + id);
    if (e) e.className = "nodeSel";
    cn._is = true;
    this.selectedNode = id;
  }
};

// Opens or closes a node.
dTree.prototype.o = function (id) {
  var cn = this.aNodes[id];
  if (!cn) return;
  this.nodeStatus(!cn._io, id, cn._ls);
  cn._io = !cn._io;
  if (this.config.closeSameLevel) this.closeLevel(cn);
};

dTree.prototype.nodeStatus = function (status, id, bottom) {
  var div = document.getElementById("d" + this.obj + id), join = document.getElementById("j" + this.obj + id);
  var node = this.aNodes[id];
  if (this.config.useIcons) {
    var icon = document.getElementById("i" + this.obj + id);
    if (icon) icon.src = status ? node.iconOpen : node.icon;
  }
  if (join) {
    join.src = this.config.useLines ? (status ? (bottom ? this.icon.minusBottom : this.icon.minus) :
      (bottom ? this.icon.plusBottom : this.icon.plus)) : (status ? this.icon.nlMinus : this.icon.nlPlus);
  }
  if (div) div.style.display = status ? "block" : "none";
};

dTree.prototype.closeLevel = function (node) {
  for (var n = 0; n < this.aNodes.length; n++) {
    var c = this.aNodes[n];
    if (String(c.pid) === String(node.pid) && c.id !== node.id && c._hc && c._io) {
      this.nodeStatus(false, n, c._ls);
      c._io = false;
    }
  }
};

dTree.prototype.openAll = function () { this.oAll(true); };
dTree.prototype.closeAll = function () { this.oAll(false); };
dTree.prototype.oAll = function (status) {
  for (var n = 0; n < this.aNodes.length; n++) {
    var c = this.aNodes[n];
    if (c._hc && c.pid !== this.root.id) {
      this.nodeStatus(status, n, c._ls);
      c._io = status;
    }
  }
};

// Opens the tree down to the node with the id (its parents too); bSelect selects it.
dTree.prototype.openTo = function (nId, bSelect) {
  var n = this.findNodeNum(nId);
  if (n < 0) return;
  var cn = this.aNodes[n];
  if (bSelect) this.s(n);
  for (var p = cn._p, guard = 0; p && p.id !== this.root.id && guard < this.aNodes.length; p = p._p, guard++) {
    if (!p._io) {
      this.nodeStatus(true, p._ai, p._ls);
      p._io = true;
    }
  }
  if (cn._hc && !cn._io) {
    this.nodeStatus(true, n, cn._ls);
    cn._io = true;
  }
};
