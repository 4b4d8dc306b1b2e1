// Pure helpers of the studio's map page: numbers, colour ramps, the value
// domain, camera bounds, labels and the descriptions of the deck.gl layers.
// Nothing here touches the page; node loads this file for its tests through
// module.exports, the page finds it as window.KorvaneMap.
(function (root, factory) {
  const api = factory();
  if (typeof module === 'object' && module && module.exports) module.exports = api;
  else root.KorvaneMap = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const DEFAULT_RAMP = [[68, 1, 84], [59, 82, 139], [33, 145, 140], [94, 201, 98], [253, 231, 37]];
  const LABEL_LIMIT = 400;
  const LABEL_FONT = '-apple-system, Helvetica, sans-serif';

  // A cell's number: numbers and numeric text that parse to a finite value;
  // anything else is missing (null).
  function num(v) {
    if (typeof v === 'number') return Number.isFinite(v) ? v : null;
    if (typeof v !== 'string') return null;
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : null;
  }

  function optNumber(v, fallback) {
    return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
  }

  function present(v) {
    return v !== undefined && v !== null && v !== '';
  }

  // The settings every layer shares, derived from the request.
  function settings(s) {
    const opt = (s && s.opt) || {};
    const ramp = Array.isArray(s && s.ramp) && s.ramp.length >= 2 ? s.ramp : DEFAULT_RAMP;
    const fillOpacity = optNumber(opt.fillOpacity, 0.85);
    const strokeOpacity = optNumber(opt.strokeOpacity, 0.15);
    return {
      ramp: ramp,
      scale: typeof opt.scale === 'string' ? opt.scale : 'linear',
      fillOpacity: fillOpacity,
      fillAlpha: Math.round(255 * fillOpacity),
      strokeAlpha: Math.round(255 * strokeOpacity),
      baseRadius: Math.max(1, optNumber(opt.radius, 6)),
      sizeByValue: opt.sizeByValue === true,
      elevation: optNumber(opt.elevation, 0),
      coverage: optNumber(opt.coverage, 1),
    };
  }

  // The colour of position t (0–1) on the ramp, with alpha a or the fill
  // alpha. Outside the two rank scales t is first replaced by its square root.
  function colorAt(t, a, cfg) {
    let x = Number.isFinite(t) ? Math.min(1, Math.max(0, t)) : 0;
    if (cfg.scale !== 'quantile' && cfg.scale !== 'quantize') x = Math.sqrt(x);
    const ramp = cfg.ramp;
    const n = ramp.length;
    const alpha = a === undefined || a === null ? cfg.fillAlpha : a;
    if (cfg.scale === 'quantize') {
      const c = ramp[Math.min(n - 1, Math.floor(x * n))];
      return [c[0], c[1], c[2], alpha];
    }
    const p = x * (n - 1);
    const i = Math.min(Math.floor(p), n - 2);
    const f = p - i;
    const c0 = ramp[i];
    const c1 = ramp[i + 1];
    return [c0[0] + (c1[0] - c0[0]) * f, c0[1] + (c1[1] - c0[1]) * f, c0[2] + (c1[2] - c0[2]) * f, alpha];
  }

  function features(geojson) {
    if (!geojson || typeof geojson !== 'object') return [];
    if (Array.isArray(geojson.features)) return geojson.features.filter(f => f && typeof f === 'object');
    if (geojson.type === 'Feature') return [geojson];
    return [];
  }

  function property(f, name) {
    return f && f.properties && typeof f.properties === 'object' ? f.properties[name] : undefined;
  }

  // The value domain of the request: min, max, span and, for the quantile
  // scale with more than one number, the sorted numbers.
  function domain(s, cfg) {
    const values = [];
    if (s.val) {
      for (const r of s.rows || []) {
        const n = num(r && r[s.val]);
        if (n !== null) values.push(n);
      }
      for (const f of features(s.geojson)) {
        const n = num(property(f, s.val));
        if (n !== null) values.push(n);
      }
    }
    let vmin = 0;
    let vmax = 1;
    if (values.length) {
      vmin = Infinity;
      vmax = -Infinity;
      for (const v of values) {
        if (v < vmin) vmin = v;
        if (v > vmax) vmax = v;
      }
    }
    const sorted = cfg.scale === 'quantile' && values.length > 1 ? values.slice().sort((a, b) => a - b) : null;
    return { vmin: vmin, vmax: vmax, span: Math.max(vmax - vmin, 1e-9), sorted: sorted };
  }

  // Position of a cell on the ramp, or null when it is not a number. Under
  // the quantile scale ties take the rank of their last occurrence.
  function normalise(v, dom) {
    const n = num(v);
    if (n === null) return null;
    if (dom.sorted) {
      const a = dom.sorted;
      let lo = 0;
      let hi = a.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (a[mid] <= n) lo = mid + 1;
        else hi = mid;
      }
      return Math.max(0, lo - 1) / Math.max(1, a.length - 1);
    }
    return (n - dom.vmin) / dom.span;
  }

  // [lng, lat] of an H3 row: the loader's "__lng"/"__lat" columns when it
  // gave them, else the centre of the row's cell from h3-js in the page (the
  // row loader adds no centres); null when neither is there.
  function cellCentre(r, s) {
    if (present(r.__lat) && present(r.__lng)) return [num(r.__lng), num(r.__lat)];
    const lib = typeof globalThis !== 'undefined' ? globalThis.h3 : undefined;
    const cell = s.h3 ? r[s.h3] : undefined;
    if (!lib || typeof lib.cellToLatLng !== 'function' || typeof cell !== 'string' || !cell) return null;
    try {
      const ll = lib.cellToLatLng(cell);
      return Array.isArray(ll) && ll.length >= 2 ? [ll[1], ll[0]] : null;
    } catch (e) {
      return null;
    }
  }

  // The longitude/latitude box of everything the request draws.
  function bounds(s) {
    const box = { minLng: Infinity, minLat: Infinity, maxLng: -Infinity, maxLat: -Infinity };
    function add(lng, lat) {
      const x = num(lng);
      const y = num(lat);
      if (x === null || y === null) return;
      if (x < box.minLng) box.minLng = x;
      if (x > box.maxLng) box.maxLng = x;
      if (y < box.minLat) box.minLat = y;
      if (y > box.maxLat) box.maxLat = y;
    }
    for (const r of s.rows || []) {
      if (!r) continue;
      if (s.layer === 'arcs') {
        add(r[s.slng], r[s.slat]);
        add(r[s.dlng], r[s.dlat]);
      } else if (s.layer === 'h3') {
        const c = cellCentre(r, s);
        if (c) add(c[0], c[1]);
      } else {
        add(r[s.lng], r[s.lat]);
      }
    }
    function walk(c) {
      if (!Array.isArray(c)) return;
      if (c.length >= 2 && typeof c[0] === 'number' && typeof c[1] === 'number') {
        add(c[0], c[1]);
        return;
      }
      for (const x of c) walk(x);
    }
    function walkGeometry(g) {
      if (!g || typeof g !== 'object') return;
      if (Array.isArray(g.geometries)) g.geometries.forEach(walkGeometry);
      else walk(g.coordinates);
    }
    for (const f of features(s.geojson)) walkGeometry(f.geometry);
    return box;
  }

  // Whether the camera should fit to the box.
  function fits(box) {
    return [box.minLng, box.minLat, box.maxLng, box.maxLat].every(Number.isFinite) &&
      box.maxLng >= box.minLng - 1e-6 && box.maxLat >= box.minLat - 1e-6;
  }

  // The label colour: six hexadecimal digits after dropping the "#", else white.
  function labelColor(text) {
    const hex = String(text === undefined || text === null ? '' : text).replace('#', '');
    if (hex.length === 6 && /^[0-9a-fA-F]{6}$/.test(hex)) {
      return [parseInt(hex.slice(0, 2), 16), parseInt(hex.slice(2, 4), 16), parseInt(hex.slice(4, 6), 16), 235];
    }
    return [255, 255, 255, 235];
  }

  // The label items of the request: {position, text}.
  function labelItems(s) {
    const field = s.opt && s.opt.labelField;
    if (!field) return [];
    const items = [];
    if (s.layer === 'arcs') return items;
    if (s.layer === 'geojson') {
      for (const f of features(s.geojson)) {
        const g = f.geometry;
        const v = property(f, field);
        if (!g || g.type !== 'Point' || !Array.isArray(g.coordinates) || !present(v)) continue;
        items.push({ position: [g.coordinates[0], g.coordinates[1]], text: String(v) });
      }
      return items;
    }
    for (const r of s.rows || []) {
      if (!r) continue;
      const v = r[field];
      if (!present(v)) continue;
      if (s.layer === 'h3') {
        const c = cellCentre(r, s);
        if (!c || c[0] === null || c[1] === null) continue;
        items.push({ position: c, text: String(v) });
      } else {
        const lng = num(r[s.lng]);
        if (lng === null) continue;
        items.push({ position: [lng, num(r[s.lat])], text: String(v) });
      }
    }
    return items;
  }

  function hasPosition(r, lngKey, latKey) {
    return !!r && num(r[lngKey]) !== null && num(r[latKey]) !== null;
  }

  // The deck.gl layers of the request as {type, props}: the data layer of
  // its kind (none for another kind, or "geojson" without a document) and the
  // labels when there are 1–400 of them.
  function layers(s, cfg, dom) {
    cfg = cfg || settings(s);
    dom = dom || domain(s, cfg);
    const out = [];
    const rows = Array.isArray(s.rows) ? s.rows : [];
    const hasVal = !!s.val;
    const base = cfg.baseRadius;
    const tOf = v => (hasVal ? normalise(v, dom) : null);
    const fillOf = v => {
      const t = tOf(v);
      return colorAt(t === null ? 0.55 : t, undefined, cfg);
    };
    const stroked = cfg.strokeAlpha > 0;

    if (s.layer === 'points') {
      out.push({ type: 'ScatterplotLayer', props: {
        id: 'pts', data: rows.filter(r => hasPosition(r, s.lng, s.lat)), pickable: false,
        getPosition: r => [num(r[s.lng]), num(r[s.lat])],
        getFillColor: r => fillOf(r[s.val]),
        getRadius: r => {
          if (!(cfg.sizeByValue && hasVal)) return 60;
          const t = tOf(r[s.val]);
          return 30 + (t === null ? 0.3 : t) * 220;
        },
        radiusUnits: 'meters',
        radiusMinPixels: 0.6 * base,
        radiusMaxPixels: (cfg.sizeByValue ? 5 : 4) * base,
        filled: true,
        stroked: stroked,
        getLineColor: [0, 0, 0, cfg.strokeAlpha],
        lineWidthMinPixels: 0.5,
      } });
    } else if (s.layer === 'heatmap') {
      const stops = [[0.05, 40], [0.25, 120], [0.5, 180], [0.72, 220], [0.88, 240], [1, 255]];
      out.push({ type: 'HeatmapLayer', props: {
        id: 'heat', data: rows.filter(r => hasPosition(r, s.lng, s.lat)), pickable: false,
        getPosition: r => [num(r[s.lng]), num(r[s.lat])],
        getWeight: r => {
          if (!hasVal) return 1;
          const n = num(r[s.val]);
          return n === null ? 1 : Math.max(0, n);
        },
        radiusPixels: Math.max(12, 7 * base),
        intensity: 1.1,
        // A still picture: rebuild the weights right after the camera fits
        // instead of half a second later, or the snapshot can miss them.
        debounceTimeout: 0,
        colorRange: stops.map(p => colorAt(p[0], p[1], cfg)),
      } });
    } else if (s.layer === 'h3') {
      const e = Math.max(0, cfg.elevation);
      const cell = r => (r && present(r[s.h3]) ? String(r[s.h3]) : '');
      const valid = typeof h3 !== 'undefined' && h3 && typeof h3.isValidCell === 'function'
        ? c => c !== '' && h3.isValidCell(c) : c => c !== '';
      out.push({ type: 'H3HexagonLayer', props: {
        id: 'h3', data: rows.filter(r => valid(cell(r))), pickable: false,
        getHexagon: r => cell(r),
        getFillColor: r => fillOf(r[s.val]),
        extruded: e > 0,
        getElevation: r => {
          const t = tOf(r[s.val]);
          return (t === null ? 0.5 : t) * e;
        },
        coverage: Math.min(1, Math.max(0.3, cfg.coverage)),
        filled: true,
        stroked: stroked,
        getLineColor: [255, 255, 255, cfg.strokeAlpha],
        lineWidthMinPixels: 0.5,
        opacity: cfg.fillOpacity,
      } });
    } else if (s.layer === 'arcs') {
      const alpha = Math.min(255, cfg.fillAlpha + 30);
      out.push({ type: 'ArcLayer', props: {
        id: 'arc', pickable: false,
        data: rows.filter(r => hasPosition(r, s.slng, s.slat) && hasPosition(r, s.dlng, s.dlat)),
        getSourcePosition: r => [num(r[s.slng]), num(r[s.slat])],
        getTargetPosition: r => [num(r[s.dlng]), num(r[s.dlat])],
        getSourceColor: colorAt(0.15, alpha, cfg),
        getTargetColor: colorAt(0.9, alpha, cfg),
        getWidth: r => {
          if (!cfg.sizeByValue && !hasVal) return base * 0.5;
          const t = tOf(r[s.val]);
          return base * 0.3 + (t === null ? 1 : t * base);
        },
      } });
    } else if (s.layer === 'geojson' && s.geojson && typeof s.geojson === 'object') {
      out.push({ type: 'GeoJsonLayer', props: {
        id: 'geo', data: s.geojson, pickable: false,
        filled: true,
        getFillColor: f => fillOf(property(f, s.val)),
        stroked: stroked,
        getLineColor: [255, 255, 255, Math.max(cfg.strokeAlpha, 40)],
        lineWidthMinPixels: 1,
        pointType: 'circle',
        getPointRadius: 50,
        pointRadiusUnits: 'meters',
        pointRadiusMinPixels: 0.5 * base,
        pointRadiusMaxPixels: 3 * base,
        opacity: 0.95,
      } });
    }

    const items = labelItems(s);
    if (items.length >= 1 && items.length <= LABEL_LIMIT) {
      const size = optNumber(s.opt && s.opt.labelSize, 0) || 11;
      out.push({ type: 'TextLayer', props: {
        id: 'labels', data: items, pickable: false,
        getPosition: d => d.position,
        getText: d => d.text,
        getSize: size,
        getColor: labelColor(s.opt.labelColor),
        fontFamily: LABEL_FONT,
        fontWeight: 600,
        getTextAnchor: 'middle',
        getAlignmentBaseline: 'bottom',
        getPixelOffset: [0, -4],
        outlineWidth: 2,
        outlineColor: [0, 0, 0, 160],
        fontSettings: { sdf: true },
        characterSet: 'auto',
      } });
    }
    return out;
  }

  // Text with the value of every access_token parameter masked, so that a
  // tile address never carries the user's token into errors, logs or the
  // console.
  function redact(text) {
    return String(text).replace(/(access_token(?:=|%3D))[^&#\s"'<>)\]]+/gi, '$1[hidden]');
  }

  return {
    DEFAULT_RAMP, LABEL_LIMIT, LABEL_FONT,
    redact, num, settings, colorAt, domain, normalise, bounds, fits, labelColor, labelItems, layers,
  };
});
