// The studio's map page: draws one request as a still picture (MapLibre for
// the basemap, deck.gl interleaved into the same WebGL canvas for the data)
// and tells the renderer through three globals when the picture may be taken
// and what went wrong on the way. Nothing here is interactive and nothing
// calls out of the page.
(function () {
  'use strict';

  window.__korvaneMapReady = false;
  window.__korvaneMapErr = '';
  window.__korvaneLog = '';

  const redact = window.KorvaneMap ? window.KorvaneMap.redact : String;

  window.onerror = function (message, source, line) {
    window.__korvaneMapErr += redact(message) + ' @' + line + '\n';
  };

  // Library messages reach the application's log through the console: keep
  // tokens out of them.
  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (k) {
    const f = console[k];
    if (typeof f !== 'function') return;
    console[k] = function () {
      const args = Array.prototype.map.call(arguments, function (a) {
        if (typeof a === 'string') return redact(a);
        if (a instanceof Error) return redact(a.message);
        return a;
      });
      return f.apply(console, args);
    };
  });

  function err(line) { window.__korvaneMapErr += redact(line) + '\n'; }
  function log(line) { window.__korvaneLog += redact(line) + '\n'; }
  function ready() { window.__korvaneMapReady = true; }
  function readyAfter(ms) { setTimeout(ready, ms); }
  function messageOf(e) { return e && e.message ? e.message : String(e); }

  // What the map shows when its own style cannot be had (offline, blocked or
  // broken): the page's dark background, so the data still draws.
  const FALLBACK_STYLE = {
    version: 8,
    sources: {},
    layers: [{ id: 'korvane-background', type: 'background', paint: { 'background-color': '#0e1116' } }],
  };

  window.__korvaneRender = function (s) {
    readyAfter(12000);
    const H = window.KorvaneMap;
    const cfg = H.settings(s);
    const dom = H.domain(s, cfg);
    const layers = H.layers(s, cfg, dom).map(d => new deck[d.type](d.props));
    const rows = Array.isArray(s.rows) ? s.rows : [];

    let map;
    try {
      map = new maplibregl.Map({
        container: 'map',
        style: s.style,
        center: [134, -26],
        zoom: 3,
        pitch: s.layer === 'h3' && cfg.elevation > 0 ? 45 : 0,
        attributionControl: false,
        interactive: false,
        fadeDuration: 0,
        pixelRatio: typeof s.pixelRatio === 'number' && s.pixelRatio > 0 ? s.pixelRatio : undefined,
        canvasContextAttributes: { preserveDrawingBuffer: true, antialias: true },
      });
    } catch (e) {
      err('map init: ' + messageOf(e));
      ready();
      return;
    }

    // A failure of the map's own style is answered by the fallback style,
    // whose load makes the page ready as any other (the data must be drawn
    // first, however long that style takes on a busy machine); any other
    // failure (a tile, a source, a fallback that could not be set) has the
    // picture taken shortly after the first.
    let errors = 0;
    let fellBack = false;
    let awaitingFallback = false;
    map.on('error', function (e) {
      const m = e && e.error && e.error.message ? e.error.message : (e && e.message ? e.message : 'error');
      err('map: ' + m);
      if (!fellBack && !map.isStyleLoaded()) {
        fellBack = true;
        try {
          map.setStyle(FALLBACK_STYLE, { diff: false });
          awaitingFallback = true;
        } catch (x) { err('map: ' + messageOf(x)); }
      }
      if (!awaitingFallback && errors++ === 0) readyAfter(1200);
    });

    const overlay = new deck.MapLibreOverlay({
      interleaved: true,
      layers: layers,
      deviceProps: { webgl: { stencil: true, preserveDrawingBuffer: true } },
    });
    map.addControl(overlay);

    log('init ok; layers=' + layers.length + '; rows=' + rows.length);
    map.on('styledata', function () { log('styledata'); });
    map.on('load', function () {
      awaitingFallback = false;
      log('load');
      const box = H.bounds(s);
      if (H.fits(box)) {
        try {
          map.fitBounds([[box.minLng, box.minLat], [box.maxLng, box.maxLat]],
            { padding: 56, animate: false, maxZoom: 14 });
        } catch (e) { /* the default view stands */ }
      }
      map.once('idle', function () { readyAfter(350); });
      readyAfter(8000);
    });
  };

  window.korvaneRenderMap = function (s) {
    try {
      window.__korvaneRender(s);
    } catch (e) {
      err('render: ' + messageOf(e));
      ready();
    }
  };
})();
