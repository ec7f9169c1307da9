#!/usr/bin/env python3
"""Writes the program's icons and splash picture (our own artwork) into resources/."""
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources')
BLUE, GREEN, ORANGE, RED, GREY, TEAL, PURPLE = '#2f6db5', '#2e8b57', '#e08a1e', '#c8372d', '#7a8591', '#1f8a8a', '#7d4fb0'


def svg(body, size=16):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 16 16">'
            f'{body}</svg>\n')


def sheet(color, extra=''):
    # A page with a folded corner: the shape every document-like icon shares.
    return (f'<path d="M3 1.5h7l3 3v10H3z" fill="#fff" stroke="{color}" stroke-width="1"/>'
            f'<path d="M10 1.5v3h3" fill="none" stroke="{color}" stroke-width="1"/>{extra}')


def lines(color, ys=(7, 9.5, 12)):
    return ''.join(f'<path d="M5 {y}h6" stroke="{color}" stroke-width="1.2"/>' for y in ys)


def circle_glyph(color, glyph):
    return f'<circle cx="8" cy="8" r="6.5" fill="{color}"/>{glyph}'


ICONS = {
    # package tree, kinds 1-6
    'package': '<rect x="1.5" y="4" width="13" height="10" rx="1" fill="#d9a441" stroke="#8a5a12"/>'
               '<path d="M1.5 7h13M6.5 4v3M9.5 4v3" stroke="#8a5a12"/><path d="M3 4l1.5-2.5h7L13 4" fill="#f0c872" stroke="#8a5a12"/>',
    'info': circle_glyph(BLUE, '<rect x="7.2" y="7" width="1.6" height="5" fill="#fff"/><circle cx="8" cy="4.8" r="1" fill="#fff"/>'),
    'guides': '<rect x="2" y="2.5" width="4" height="11" fill="' + GREEN + '"/><rect x="6.5" y="2.5" width="3.5" height="11" fill="' + TEAL + '"/>'
              '<rect x="10.5" y="3" width="3.5" height="10.5" transform="rotate(-8 12 8)" fill="' + ORANGE + '"/>',
    'guide': '<rect x="3" y="1.5" width="10" height="13" rx="1" fill="' + GREEN + '"/><rect x="5" y="3.5" width="6" height="3" fill="#fff"/>'
             '<path d="M3 12.5h10" stroke="#fff"/>',
    'localguide': '<rect x="3" y="1.5" width="10" height="13" rx="1" fill="' + ORANGE + '"/><circle cx="8" cy="6" r="2" fill="#fff"/>'
                  '<path d="M4.5 12.5c0.5-2.5 6.5-2.5 7 0z" fill="#fff"/>',
    'reports': sheet(BLUE, lines(BLUE)) + '<rect x="1" y="9" width="6" height="6" fill="' + BLUE + '"/><path d="M2.5 13.5v-2M4 13.5v-3M5.5 13.5v-1.5" stroke="#fff"/>',
    # actions
    'open': '<path d="M1.5 4h5l1 1.5h7v8h-13z" fill="#f0c872" stroke="#8a5a12"/><path d="M1.5 13.5l2.5-5.5h11l-2.5 5.5z" fill="#d9a441" stroke="#8a5a12"/>',
    'save': '<rect x="2" y="2" width="12" height="12" rx="1" fill="' + BLUE + '"/><rect x="4.5" y="2" width="7" height="4.5" fill="#fff"/>'
            '<rect x="4" y="9" width="8" height="5" fill="#dfe8f3"/>',
    # indexed image list used by windows and selection boxes
    'img00': circle_glyph(PURPLE, '<circle cx="8" cy="6" r="2" fill="#fff"/><path d="M4.5 12c0.5-2.5 6.5-2.5 7 0z" fill="#fff"/>'),
    'img02': circle_glyph(GREEN, '<path d="M4.5 8.3l2.4 2.4 4.6-5" fill="none" stroke="#fff" stroke-width="1.8"/>'),
    'img12': '<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="#fff" stroke="' + GREY + '"/><path d="M5 8h6" stroke="' + GREY + '" stroke-width="1.5"/>',
    'img13': '<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="#fff" stroke="' + GREEN + '"/><path d="M5 8.2l2 2 4-4.4" fill="none" stroke="' + GREEN + '" stroke-width="1.6"/>',
    'img14': '<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="#eef3fa" stroke="' + BLUE + '"/><path d="M5 8h6" stroke="' + BLUE + '" stroke-width="1.5"/>'
             '<circle cx="12.5" cy="12.5" r="2.5" fill="' + ORANGE + '"/>',
    'img15': '<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="#eef3fa" stroke="' + BLUE + '"/><path d="M5 8.2l2 2 4-4.4" fill="none" stroke="' + BLUE + '" stroke-width="1.6"/>'
             '<circle cx="12.5" cy="12.5" r="2.5" fill="' + ORANGE + '"/>',
    'img16': '<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="none" stroke="' + GREY + '" stroke-dasharray="2 1.5"/>',
    'img17': circle_glyph(GREEN, '<path d="M8 4.5v7M4.5 8h7" stroke="#fff" stroke-width="1.8"/>'),
    'img18': circle_glyph(RED, '<path d="M4.5 8h7" stroke="#fff" stroke-width="1.8"/>'),
    'img19': '<path d="M12.5 8a4.5 4.5 0 1 1-1.3-3.2" fill="none" stroke="' + BLUE + '" stroke-width="1.8"/><path d="M12.8 1.8v3.8H9z" fill="' + BLUE + '"/>',
    'img20': '<rect x="2" y="2" width="12" height="12" rx="1" fill="' + GREEN + '"/><rect x="4.5" y="2" width="7" height="4.5" fill="#fff"/>'
             '<rect x="4" y="9" width="8" height="5" fill="#e3f1e8"/>',
    'img21': sheet(GREY, lines(GREY)),
    'img22': '<path d="M3.5 8a4.5 4.5 0 1 0 1.3-3.2" fill="none" stroke="' + ORANGE + '" stroke-width="1.8"/><path d="M3.2 1.8v3.8H7z" fill="' + ORANGE + '"/>',
    'img23': circle_glyph(GREEN, '<path d="M4.5 8.3l2.4 2.4 4.6-5" fill="none" stroke="#fff" stroke-width="1.8"/>'),
    'img24': circle_glyph(RED, '<path d="M5.3 5.3l5.4 5.4M10.7 5.3l-5.4 5.4" stroke="#fff" stroke-width="1.8"/>'),
}

APP = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
       '<rect x="4" y="4" width="56" height="56" rx="12" fill="#2f6db5"/>'
       '<path d="M18 12h22l8 8v32H18z" fill="#fff"/><path d="M40 12v8h8" fill="#cfdcee"/>'
       '<rect x="23" y="36" width="5" height="10" fill="#2e8b57"/><rect x="30" y="30" width="5" height="16" fill="#e08a1e"/>'
       '<rect x="37" y="25" width="5" height="21" fill="#c8372d"/><path d="M23 22h14M23 27h10" stroke="#2f6db5" stroke-width="2.5"/>'
       '</svg>\n')

SPLASH = ('<svg xmlns="http://www.w3.org/2000/svg" width="500" height="300" viewBox="0 0 500 300">'
          '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1d4f8c"/>'
          '<stop offset="1" stop-color="#2f6db5"/></linearGradient></defs>'
          '<rect x="0" y="0" width="500" height="300" rx="18" fill="url(#g)"/>'
          '<g transform="translate(40 60)">'
          '<path d="M0 0h110l36 36v144H0z" fill="#fff"/><path d="M110 0v36h36" fill="#cfdcee"/>'
          '<rect x="20" y="110" width="22" height="50" fill="#2e8b57"/><rect x="52" y="80" width="22" height="80" fill="#e08a1e"/>'
          '<rect x="84" y="55" width="22" height="105" fill="#c8372d"/>'
          '<path d="M20 30h70M20 48h50" stroke="#2f6db5" stroke-width="8"/></g>'
          '<text x="300" y="58" font-family="DejaVu Sans, sans-serif" font-size="40" font-weight="bold" fill="#fff">Tallix 2</text>'
          '<path d="M300 260h160" stroke="#9fc0e6" stroke-width="2"/>'
          '</svg>\n')

for name, body in ICONS.items():
    with open(os.path.join(OUT, 'icons', name + '.svg'), 'w') as f:
        f.write(svg(body))
with open(os.path.join(OUT, 'icons', 'tallix.svg'), 'w') as f:
    f.write(APP)
with open(os.path.join(OUT, 'images', 'splash.svg'), 'w') as f:
    f.write(SPLASH)

with open(os.path.join(OUT, 'resources.qrc'), 'w') as f:
    f.write('<RCC>\n    <qresource prefix="/">\n')
    for name in sorted(ICONS) + ['tallix']:
        f.write(f'        <file>icons/{name}.svg</file>\n')
    f.write('        <file>images/splash.svg</file>\n    </qresource>\n</RCC>\n')
