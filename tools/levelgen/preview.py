#!/usr/bin/env python3
"""Draws the town and one level from above as SVG (north up), for eyeballing generated data.

    tools/levelgen/preview.py assets 7 > /tmp/level07.svg && rsvg-convert /tmp/level07.svg -o /tmp/level07.png
"""
import json
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "assets"
which = sys.argv[2] if len(sys.argv) > 2 else "1"
town = json.load(open(f"{root}/town/town.json"))
name = "freeride.json" if which == "free" else f"level{int(which):02d}.json"
level = json.load(open(f"{root}/levels/{name}"))
# Optional zoom: centre x, centre z and half size in metres.
CX, CZ, HALF = (float(a) for a in sys.argv[3:6]) if len(sys.argv) > 5 else (0.0, 0.0, 300.0)
S = 450.0 / HALF  # pixels per metre
W = 2 * HALF * S + 40


def xy(p):
    return (p[0] - CX + HALF) * S + 20, (HALF - (p[2] - CZ)) * S + 20


def poly(points, **attrs):
    pts = " ".join("%.1f,%.1f" % xy(p) for p in points)
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<polyline points="{pts}" fill="none" {a}/>'


def box(c, size, yaw, **attrs):
    import math
    r = math.radians(yaw)
    rx, rz = math.cos(r), -math.sin(r)
    fx, fz = math.sin(r), math.cos(r)
    hx, hz = size[0] / 2, size[2] / 2
    corners = []
    for sx, sz in ((1, 1), (1, -1), (-1, -1), (-1, 1)):
        corners.append([c[0] + rx * hx * sx + fx * hz * sz, 0, c[2] + rz * hx * sx + fz * hz * sz])
    pts = " ".join("%.1f,%.1f" % xy(p) for p in corners)
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<polygon points="{pts}" {a}/>'


out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{W}"><rect width="100%" height="100%" fill="#8fbf6a"/>']
for p in town["parks"]:
    out.append(box(p["centre"], [p["size"][0], 0, p["size"][1]], 0, fill="#5e9e4a"))
hw = town["road"]["laneWidth"] * town["road"]["lanes"] / 2
pw = town["road"]["pavementWidth"]
for r in town["roads"]:
    out.append(poly(r["points"], stroke="#cfcfcf", stroke_width=2 * (hw + pw) * S, stroke_linejoin="round"))
for r in town["roads"]:
    out.append(poly(r["points"], stroke="#555", stroke_width=2 * hw * S, stroke_linejoin="round"))
out.append(poly(town["rail"]["points"], stroke="#6b4f3a", stroke_width=3 * S, stroke_dasharray="4,3"))
for b in town["buildings"]:
    out.append(box(b["centre"], b["size"], b["yaw"], fill=b["colour"], stroke="#333", stroke_width=0.5))
for t in town["trees"]:
    x, y = xy(t["position"])
    out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{t["radius"] * S:.1f}" fill="#2f6b2f"/>')
for c in town["parkedCars"]:
    out.append(box(c["position"], c["size"], c["yaw"], fill=c["colour"]))
for t in level["traffic"]:
    pts = [w["position"] for w in t["waypoints"]]
    out.append(poly(pts + pts[:1], stroke="#3a86ff", stroke_width=1.2))
route = level["route"]["points"]
if route:
    out.append(poly(route, stroke="#ffbe0b", stroke_width=2))
for v in level["volumes"]:
    out.append(box(v["centre"], v["size"], v["yaw"], fill="#ff006e" if v["bay"] == "pickup" else "#8338ec"))
for o in level["obstacles"] + level["barriers"]:
    out.append(box(o["position"], o["size"], o["yaw"], fill="#fb5607"))
for s in level["signals"]:
    out.append(box(s["approach"]["centre"], s["approach"]["size"], s["approach"]["yaw"], fill="none", stroke="red"))
for x in level["crossings"]:
    out.append(box(x["trigger"]["centre"], x["trigger"]["size"], x["trigger"]["yaw"], fill="none", stroke="yellow"))
for g in (level["pickup"], level["drop"]):
    import math
    r = math.radians(g["yaw"])
    for f in g["figures"]:
        lx, lz = f["local"][0], f["local"][2]
        wx = g["position"][0] + math.cos(r) * lx + math.sin(r) * lz
        wz = g["position"][2] - math.sin(r) * lx + math.cos(r) * lz
        x, y = xy([wx, 0, wz])
        col = "#00f5d4" if f.get("tag", "").startswith("char") else ("#000" if f.get("tag") == "bustop" else "#f15bb5")
        out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{max(2, 0.3 * S):.1f}" fill="{col}"/>')
for c in level["cameras"]:
    if c["frame"] == "world":
        x, y = xy(c["position"])
        out.append(f'<rect x="{x - 3:.1f}" y="{y - 3:.1f}" width="6" height="6" fill="cyan" stroke="black"/>')
x, y = xy(level["busPos"]["position"])
out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="4" fill="white" stroke="black"/>')
out.append("</svg>")
print("\n".join(out))
