// Draws one studio chart with D3 into the page's #chart element and returns
// the SVG as standalone XML text. The chart renderer (Model/Studio/
// ChartRenderer) builds a page holding D3 and this script and calls
// window.korvaneRenderChart with the request:
//   { type, title, subtitle, x: [label…], series: [{name, values}…],
//     colors: [css colour…], bg, fg, w, h }
// type is one of bar, line, area, scatter, pie, donut.
//
// Groups carry class names (plot, grid, x-labels, zero, series, values,
// legend, pie) so the output can be read back by structure.
(function () {
    'use strict';

    const SVG_NS = 'http://www.w3.org/2000/svg';
    const FONT = "-apple-system,'Helvetica Neue',Arial,sans-serif";
    const PALETTE = ['#4c78a8', '#f58518', '#54a24b', '#e45756', '#72b7b2', '#eeca3b'];
    const MARGIN = { right: 24, bottom: 46, left: 58 };

    const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);

    // Texts are measured and cut in user-perceived characters.
    const segmenter = (typeof Intl !== 'undefined' && Intl.Segmenter)
        ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
    const characters = (text) => segmenter
        ? Array.from(segmenter.segment(text), (part) => part.segment) : Array.from(text);
    const cut = (text, longest, keep) => {
        const chars = characters(text);
        return chars.length > longest ? chars.slice(0, keep).join('') + '\u2026' : text;
    };

    // fg at an opacity, as an rgba() colour; a colour D3 cannot read is used
    // as it is.
    const faded = (css, opacity) => {
        const c = d3.color(css);
        if (!c)
            return css;
        c.opacity = c.opacity * opacity;
        return c.formatRgb();
    };

    function drawPie(plot, s, ctx) {
        const first = ctx.series.length ? ctx.series[0] : { values: [] };
        const values = Array.isArray(first.values) ? first.values : [];
        const slices = values.map((v, i) => ({
            label: i < ctx.x.length ? ctx.x[i] : '#' + (i + 1),
            value: isFiniteNumber(v) && v > 0 ? v : 0,
            index: i,
        }));
        const total = d3.sum(slices, (d) => d.value) || 1;
        const R = Math.max(0, Math.min(ctx.iw, ctx.ih) / 2 - 8);
        const inner = ctx.type === 'donut' ? 0.62 * R : 0;
        const arcs = d3.pie().sort(null).value((d) => d.value)(slices);
        const arc = d3.arc().innerRadius(inner).outerRadius(R);
        const labelArc = d3.arc().innerRadius(1.06 * R).outerRadius(1.06 * R);
        const stroke = ctx.bg === 'transparent' ? 'white' : ctx.bg;

        const g = plot.append('g').attr('class', 'pie')
            .attr('transform', `translate(${ctx.iw / 2},${ctx.ih / 2})`);
        g.selectAll('path').data(arcs).join('path')
            .attr('class', 'slice')
            .attr('d', arc)
            .attr('fill', (d) => ctx.color(d.data.index))
            .attr('stroke', stroke)
            .attr('stroke-width', 1.5);

        const percent = d3.format('.0%');
        const labelled = arcs.filter((d) => d.data.value / total > 0.02);
        g.selectAll('text').data(labelled).join('text')
            .attr('class', 'slice-label')
            .attr('transform', (d) => `translate(${labelArc.centroid(d)})`)
            .attr('text-anchor', (d) => ((d.startAngle + d.endAngle) / 2 < Math.PI ? 'start' : 'end'))
            .attr('fill', ctx.fg)
            .attr('font-size', 11.5)
            .text((d) => d.data.label + ' ' + percent(d.data.value / total));
    }

    function drawCartesian(plot, s, ctx) {
        const { iw, ih, x: labels, series, type } = ctx;
        const numericX = type === 'scatter'
            || ((type === 'line' || type === 'area') && labels.length > 0
                && labels.every((l) => l.trim() !== '' && Number.isFinite(Number(l))));

        let xOf;
        let band = null;
        if (numericX) {
            const scale = d3.scaleLinear()
                .domain(d3.extent(labels, (l) => Number(l)))
                .nice()
                .range([0, iw]);
            xOf = (i) => scale(Number(labels[i]));
        } else {
            band = d3.scaleBand()
                .domain(d3.range(labels.length))
                .range([0, iw])
                .padding(type === 'bar' ? 0.25 : 0);
            xOf = (i) => band(i) + band.bandwidth() / 2;
        }

        const all = ctx.finiteValues;
        const smallest = all.length ? d3.min(all) : 0;
        const largest = all.length && d3.max(all) !== 0 ? d3.max(all) : 1;
        const y = d3.scaleLinear()
            .domain([Math.min(0, smallest), Math.max(0, largest)])
            .nice()
            .range([ih, 0]);

        const grid = plot.append('g').attr('class', 'grid');
        for (const t of y.ticks(6)) {
            grid.append('line')
                .attr('x1', 0).attr('x2', iw)
                .attr('y1', y(t)).attr('y2', y(t))
                .attr('stroke', ctx.gridColor);
            grid.append('text')
                .attr('x', -10).attr('y', y(t) + 4)
                .attr('text-anchor', 'end')
                .attr('fill', ctx.muted)
                .attr('font-size', 11)
                .text(ctx.format(t));
        }

        const xLabels = plot.append('g').attr('class', 'x-labels');
        const step = Math.max(1, Math.ceil(labels.length / 12));
        for (let i = 0; i < labels.length; i += step) {
            xLabels.append('text')
                .attr('x', xOf(i)).attr('y', ih + 20)
                .attr('text-anchor', 'middle')
                .attr('fill', ctx.muted)
                .attr('font-size', 11)
                .text(cut(labels[i], 14, 13));
        }

        plot.append('line').attr('class', 'zero')
            .attr('x1', 0).attr('x2', iw)
            .attr('y1', y(0)).attr('y2', y(0))
            .attr('stroke', ctx.muted)
            .attr('stroke-width', 1);

        series.forEach((one, si) => {
            const c = ctx.color(si);
            const values = Array.isArray(one.values) ? one.values : [];
            // Only finite values at a finite x are drawn: a value past the
            // last label, or at a label that is no number on a numeric axis,
            // has no place.
            const points = [];
            values.forEach((v, i) => {
                if (isFiniteNumber(v) && Number.isFinite(xOf(i)))
                    points.push({ i, v });
            });
            const g = plot.append('g').attr('class', 'series');

            if (type === 'bar') {
                const slot = band.bandwidth() / Math.max(1, series.length);
                const width = Math.max(1, slot - (series.length > 1 ? 2 : 0));
                for (const p of points) {
                    g.append('rect')
                        .attr('x', band(p.i) + si * slot)
                        .attr('y', Math.min(y(p.v), y(0)))
                        .attr('width', width)
                        .attr('height', Math.abs(y(0) - y(p.v)))
                        .attr('rx', 2)
                        .attr('fill', c);
                }
                if (series.length === 1 && points.length <= 16) {
                    const tags = plot.append('g').attr('class', 'values');
                    for (const p of points) {
                        tags.append('text')
                            .attr('x', band(p.i) + band.bandwidth() / 2)
                            .attr('y', (p.v >= 0 ? y(p.v) : y(0)) - 6)
                            .attr('text-anchor', 'middle')
                            .attr('fill', ctx.fg)
                            .attr('font-size', 10.5)
                            .attr('font-weight', 600)
                            .text(ctx.format(p.v));
                    }
                }
                return;
            }

            if (type === 'scatter') {
                for (const p of points) {
                    g.append('circle')
                        .attr('cx', xOf(p.i)).attr('cy', y(p.v))
                        .attr('r', 4.5)
                        .attr('fill', c)
                        .attr('fill-opacity', 0.75)
                        .attr('stroke', c);
                }
                return;
            }

            if (type === 'area') {
                const area = d3.area()
                    .x((p) => xOf(p.i))
                    .y0(y(0))
                    .y1((p) => y(p.v))
                    .curve(d3.curveMonotoneX);
                g.append('path')
                    .attr('class', 'area')
                    .attr('d', area(points))
                    .attr('fill', c)
                    .attr('fill-opacity', 0.18);
            }
            const line = d3.line()
                .x((p) => xOf(p.i))
                .y((p) => y(p.v))
                .curve(d3.curveMonotoneX);
            g.append('path')
                .attr('class', 'line')
                .attr('d', line(points))
                .attr('fill', 'none')
                .attr('stroke', c)
                .attr('stroke-width', 2.5);
            if (points.length <= 40) {
                for (const p of points) {
                    g.append('circle')
                        .attr('cx', xOf(p.i)).attr('cy', y(p.v))
                        .attr('r', 3)
                        .attr('fill', c);
                }
            }
        });
    }

    window.korvaneRenderChart = function (s) {
        s = s || {};
        const W = Number(s.w) || 900;
        const H = Number(s.h) || 540;
        const fg = s.fg ? String(s.fg) : '#222';
        const bg = s.bg ? String(s.bg) : 'transparent';
        const palette = Array.isArray(s.colors) && s.colors.length ? s.colors.map(String) : PALETTE;
        const type = String(s.type || '');
        const series = (Array.isArray(s.series) ? s.series : []).map((one) => one || {});
        const x = (Array.isArray(s.x) ? s.x : []).map((l) => (l == null ? '' : String(l)));
        const pie = type === 'pie' || type === 'donut';
        const title = s.title ? String(s.title) : '';
        const subtitle = s.subtitle ? String(s.subtitle) : '';
        const legend = series.length > 1 && !pie;

        const top = 18 + (title ? 30 : 0) + (subtitle ? 20 : 0) + (legend ? 26 : 0);
        const iw = W - MARGIN.left - MARGIN.right;
        const ih = H - top - MARGIN.bottom;

        const finiteValues = [];
        for (const one of series)
            for (const v of (Array.isArray(one.values) ? one.values : []))
                if (isFiniteNumber(v))
                    finiteValues.push(v);
        const format = d3.format(finiteValues.some((v) => Math.abs(v) >= 10000) ? '~s' : ',.6~r');

        const ctx = {
            type, x, series, iw, ih, fg, bg, format, finiteValues,
            muted: faded(fg, 0.55),
            gridColor: faded(fg, 0.12),
            color: (i) => palette[i % palette.length],
        };

        const holder = document.getElementById('chart');
        holder.textContent = '';
        const svg = d3.select(holder).append('svg')
            .attr('xmlns', SVG_NS)
            .attr('width', W)
            .attr('height', H)
            .attr('viewBox', `0 0 ${W} ${H}`)
            .attr('font-family', FONT);

        if (bg !== 'transparent')
            svg.append('rect').attr('class', 'background')
                .attr('width', W).attr('height', H).attr('fill', bg);

        if (title)
            svg.append('text').attr('class', 'title')
                .attr('x', MARGIN.left).attr('y', 34)
                .attr('fill', fg).attr('font-size', 19).attr('font-weight', 700)
                .text(title);
        if (subtitle)
            svg.append('text').attr('class', 'subtitle')
                .attr('x', MARGIN.left).attr('y', title ? 56 : 34)
                .attr('fill', ctx.muted).attr('font-size', 12.5)
                .text(subtitle);

        if (legend) {
            const row = svg.append('g').attr('class', 'legend')
                .attr('transform', `translate(${MARGIN.left},${top - 16})`);
            let lx = 0;
            series.forEach((one, i) => {
                const named = one.name != null && String(one.name) !== '';
                const name = named ? String(one.name) : 'Series ' + (i + 1);
                row.append('rect')
                    .attr('x', lx).attr('y', -9)
                    .attr('width', 10).attr('height', 10).attr('rx', 2)
                    .attr('fill', ctx.color(i));
                row.append('text')
                    .attr('x', lx + 15).attr('y', 0)
                    .attr('fill', fg).attr('font-size', 11.5)
                    .text(name);
                lx += 15 + (named ? characters(name).length : 8) * 6.6 + 18;
            });
        }

        const plot = svg.append('g').attr('class', 'plot')
            .attr('transform', `translate(${MARGIN.left},${top})`);
        if (pie)
            drawPie(plot, s, ctx);
        else
            drawCartesian(plot, s, ctx);

        // XML rather than HTML serialisation: the text is saved as a
        // standalone .svg file, where HTML entities such as &nbsp; would not
        // parse.
        return new XMLSerializer().serializeToString(svg.node());
    };
})();
