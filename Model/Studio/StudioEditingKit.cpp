#include "Model/Studio/StudioEditingKit.h"

namespace StudioEditingKit {

namespace {

// The kit, in the order it sets the page up: editing on and picture ids;
// the earlier kit torn down; one abort controller for every listener; the
// resize box; placing it; the drag; the page's mouse, scroll, key and click
// listeners.
const QString kKit = QStringLiteral(
    "(function(){\n"
    "  window.__korvaneEditing = true;\n"
    "  document.designMode = 'on';\n"
    // Ids count li0, li1, … over the pictures that get one now. An id the
    // page already uses is skipped: two pictures with one id would make a
    // replacement land on the wrong one.
    "  var next = 0;\n"
    "  function freshId(){\n"
    "    while (document.querySelector('[data-korvane-id=\"li' + next + '\"]')) next++;\n"
    "    return 'li' + (next++);\n"
    "  }\n"
    "  document.querySelectorAll('img').forEach(function(img){\n"
    "    if (!img.dataset.korvaneId) img.dataset.korvaneId = freshId();\n"
    "  });\n"
    "  if (window.__korvaneKitCleanup) { try { window.__korvaneKitCleanup(); } catch (e) {} }\n"
    "  var ac = new AbortController();\n"
    "  var own = {signal: ac.signal};\n"
    "  var capture = {signal: ac.signal, capture: true};\n"
    "  var selected = null, frame = 0, drag = null, dragEnded = false;\n"
    "  function editing(){ return window.__korvaneEditing === true; }\n"
    "\n"
    "  var box = document.createElement('div');\n"
    "  box.id = 'korvane-resize-box';\n"
    "  box.setAttribute('data-korvane-preview', '');\n"
    "  box.style.cssText = 'position:fixed;display:none;pointer-events:none;z-index:2147483646;'\n"
    "    + 'border:1.5px solid #34d399;box-sizing:border-box;';\n"
    "  var badge = document.createElement('div');\n"
    "  badge.style.cssText = 'position:absolute;right:-1px;top:-24px;background:#34d399;color:#0b0b0c;'\n"
    "    + 'font-weight:600;font-size:10px;font-family:ui-monospace,\"DejaVu Sans Mono\",monospace;'\n"
    "    + 'padding:2px 7px;border-radius:4px;pointer-events:none;white-space:nowrap;';\n"
    "  box.appendChild(badge);\n"
    "  var handles = [\n"
    "    ['nw', 'nwse-resize', 'left:-6px;top:-6px;'],\n"
    "    ['n', 'ns-resize', 'left:calc(50% - 5px);top:-6px;'],\n"
    "    ['ne', 'nesw-resize', 'right:-6px;top:-6px;'],\n"
    "    ['e', 'ew-resize', 'right:-6px;top:calc(50% - 5px);'],\n"
    "    ['se', 'nwse-resize', 'right:-6px;bottom:-6px;'],\n"
    "    ['s', 'ns-resize', 'left:calc(50% - 5px);bottom:-6px;'],\n"
    "    ['sw', 'nesw-resize', 'left:-6px;bottom:-6px;'],\n"
    "    ['w', 'ew-resize', 'left:-6px;top:calc(50% - 5px);']\n"
    "  ];\n"
    "  handles.forEach(function(h){\n"
    "    var dir = h[0];\n"
    "    var el = document.createElement('div');\n"
    "    el.setAttribute('data-korvane-handle', dir);\n"
    "    el.style.cssText = 'position:absolute;width:10px;height:10px;background:#fff;'\n"
    "      + 'border:1.5px solid #34d399;border-radius:2px;pointer-events:auto;box-sizing:border-box;'\n"
    "      + 'cursor:' + h[1] + ';' + h[2];\n"
    "    el.addEventListener('mousedown', function(e){\n"
    "      if (!selected || !editing()) return;\n"
    "      e.preventDefault();\n"
    "      e.stopPropagation();\n"
    "      var r = selected.getBoundingClientRect();\n"
    "      var tag = String(selected.tagName).toUpperCase();\n"
    "      drag = {dir: dir, x: e.clientX, y: e.clientY, w: r.width, h: r.height,\n"
    "              ratio: r.width / Math.max(r.height, 1),\n"
    "              media: ['IMG', 'SVG', 'VIDEO', 'CANVAS'].indexOf(tag) >= 0};\n"
    "    }, own);\n"
    "    box.appendChild(el);\n"
    "  });\n"
    "  document.documentElement.appendChild(box);\n"
    "\n"
    "  function deselect(){\n"
    "    selected = null;\n"
    "    drag = null;\n"
    "    if (frame) cancelAnimationFrame(frame);\n"
    "    frame = 0;\n"
    "    box.style.display = 'none';\n"
    "  }\n"
    // Follows the selection on every frame, through scrolling and reflow.
    "  function place(){\n"
    "    frame = 0;\n"
    "    if (!selected || !document.documentElement.contains(selected)) { deselect(); return; }\n"
    "    var r = selected.getBoundingClientRect();\n"
    "    box.style.left = r.left + 'px';\n"
    "    box.style.top = r.top + 'px';\n"
    "    box.style.width = r.width + 'px';\n"
    "    box.style.height = r.height + 'px';\n"
    "    box.style.display = 'block';\n"
    "    badge.textContent = Math.round(r.width) + ' \\u00d7 ' + Math.round(r.height) + ' px';\n"
    "    frame = requestAnimationFrame(place);\n"
    "  }\n"
    "  function placeNow(){\n"
    "    if (frame) cancelAnimationFrame(frame);\n"
    "    frame = 0;\n"
    "    place();\n"
    "  }\n"
    "\n"
    "  window.__korvaneKitCleanup = function(){\n"
    "    ac.abort();\n"
    "    deselect();\n"
    "    box.remove();\n"
    "    window.__korvaneKitCleanup = null;\n"
    "  };\n"
    "\n"
    "  document.addEventListener('mousemove', function(e){\n"
    "    if (!drag || !selected || !editing()) return;\n"
    "    e.preventDefault();\n"
    "    var dx = e.clientX - drag.x, dy = e.clientY - drag.y;\n"
    "    if (drag.dir.indexOf('w') >= 0) dx = -dx;\n"
    "    if (drag.dir.indexOf('n') >= 0) dy = -dy;\n"
    "    var across = /[ew]/.test(drag.dir), upDown = /[ns]/.test(drag.dir);\n"
    "    var w = drag.w, h = drag.h;\n"
    "    if (across) w = drag.w + dx;\n"
    "    if (upDown) h = drag.h + dy;\n"
    // Pictures keep their proportions unless Shift is held; blocks keep
    // them only while it is.
    "    if (drag.media !== e.shiftKey) {\n"
    "      if (across && upDown) {\n"
    "        if (Math.abs(dx) >= Math.abs(dy)) h = w / drag.ratio; else w = h * drag.ratio;\n"
    "      } else if (across) h = w / drag.ratio;\n"
    "      else w = h * drag.ratio;\n"
    "    }\n"
    "    w = Math.max(16, Math.round(w));\n"
    "    h = Math.max(16, Math.round(h));\n"
    "    selected.style.setProperty('width', w + 'px', 'important');\n"
    "    selected.style.setProperty('height', h + 'px', 'important');\n"
    "  }, capture);\n"
    // The click that ends a drag lands wherever the pointer was let go (on
    // the page, not the handle); it must not take the selection away.
    "  document.addEventListener('mouseup', function(){\n"
    "    if (drag) { dragEnded = true; setTimeout(function(){ dragEnded = false; }, 0); }\n"
    "    drag = null;\n"
    "  }, capture);\n"
    "  window.addEventListener('scroll', function(){\n"
    "    if (selected && editing()) placeNow();\n"
    "  }, capture);\n"
    "  document.addEventListener('keydown', function(e){\n"
    "    if (e.key === 'Escape' && editing()) deselect();\n"
    "  }, capture);\n"
    "  document.addEventListener('click', function(e){\n"
    "    if (!editing()) return;\n"
    "    if (dragEnded) { dragEnded = false; return; }\n"
    "    var t = e.target;\n"
    "    if (!t || !t.closest || box.contains(t)) return;\n"
    "    var pick = t.closest('img, svg, video, canvas');\n"
    "    if (!pick && e.altKey && t !== document.body && t !== document.documentElement) pick = t;\n"
    "    if (!pick) { deselect(); return; }\n"
    "    e.preventDefault();\n"
    "    e.stopPropagation();\n"
    "    selected = pick;\n"
    "    drag = null;\n"
    "    placeNow();\n"
    "  }, capture);\n"
    "  document.addEventListener('dblclick', function(e){\n"
    "    if (!editing()) return;\n"
    "    var img = e.target && e.target.closest ? e.target.closest('img') : null;\n"
    "    if (!img) return;\n"
    "    e.preventDefault();\n"
    "    e.stopPropagation();\n"
    // A picture put into the page after the kit started has no id yet.
    "    if (!img.dataset.korvaneId) img.dataset.korvaneId = freshId();\n"
    "    var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.korvane;\n"
    "    if (h) h.postMessage({type: 'replaceImage', id: img.dataset.korvaneId});\n"
    "  }, capture);\n"
    "})();\n");

} // namespace

QString script()
{
    return kKit;
}

QString leaveScript()
{
    return QStringLiteral("window.__korvaneEditing = false; document.designMode = 'off';\n"
                          "if (window.__korvaneKitCleanup) { try { window.__korvaneKitCleanup(); } catch (e) {} }");
}

QString withKit(const QString& page, const QString& nonce)
{
    if (page.isEmpty())
        return page;
    const QString attr = nonce.isEmpty() ? QString() : QStringLiteral(" nonce=\"") + nonce + QLatin1Char('"');
    // At the end of the page: the parser puts it into the body, and the kit
    // waits until the whole document is there.
    return page + QStringLiteral("<script data-korvane-preview") + attr
        + QStringLiteral(">(function(){\nfunction start(){\n") + kKit
        + QStringLiteral("}\nif (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, {once: true});\n"
                         "else start();\n})();</script>");
}

} // namespace StudioEditingKit
