#!/usr/bin/python3
"""Re-makes the editor's three embedded pictures in resources/.

Every random number comes from a fixed seed, so each run writes the same bytes.
Needs Debian's python3-numpy and python3-pil.

    scripts/generate-artwork.py [output-folder]
"""

import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw

# ----------------------------------------------------------------------------- helpers


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def box_blur_axis(a, radius, axis, wrap):
    if radius < 1:
        return a
    n = a.shape[axis]
    pad = [(0, 0)] * a.ndim
    pad[axis] = (radius + 1, radius)
    p = np.pad(a, pad, mode="wrap" if wrap else "edge")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    hi = np.take(c, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * radius + 1)).astype(np.float32)


def blur(a, sigma, wrap=False, axes=(0, 1)):
    """Gaussian-like blur from three box passes per axis."""
    if sigma <= 0.3:
        return a.astype(np.float32)
    r = max(1, int(round(math.sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)))
    out = a.astype(np.float32)
    for axis in axes:
        for _ in range(3):
            out = box_blur_axis(out, r, axis, wrap)
    return out


def colour_map(t, stops):
    """Maps a 0..1 field through (position, (r, g, b)) stops."""
    pos = np.array([s[0] for s in stops], dtype=np.float32)
    out = np.empty(t.shape + (3,), dtype=np.float32)
    for ch in range(3):
        out[..., ch] = np.interp(t, pos, np.array([s[1][ch] for s in stops], dtype=np.float32))
    return out


def to_u8(a):
    return np.clip(np.round(a), 0, 255).astype(np.uint8)


def save_png(array, path, mode):
    Image.fromarray(array, mode).save(path, format="PNG", optimize=True)


def catmull_rom(points, samples=24):
    """Smooth open curve through every point (end points included)."""
    pts = [np.array(p, dtype=np.float64) for p in points]
    if len(pts) < 3:
        return [tuple(p) for p in pts]
    ext = [2 * pts[0] - pts[1]] + pts + [2 * pts[-1] - pts[-2]]
    out = []
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]
        for k in range(samples):
            t = k / samples
            t2, t3 = t * t, t * t * t
            q = 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2
                       + (-p0 + 3 * p1 - 3 * p2 + p3) * t3)
            out.append((q[0], q[1]))
    out.append(tuple(pts[-1]))
    return out


def path(*pieces):
    """Joins curve pieces; consecutive pieces share their joint, which may be a corner."""
    out = []
    for piece in pieces:
        pts = catmull_rom(piece) if len(piece) > 2 else [tuple(p) for p in piece]
        if out and np.allclose(out[-1], pts[0]):
            pts = pts[1:]
        out.extend(pts)
    return out


class Canvas:
    """Draws antialiased coverage masks by rendering at a multiple of the size."""

    def __init__(self, width, height, factor=3):
        self.w, self.h, self.f = width, height, factor

    def _new(self):
        img = Image.new("L", (self.w * self.f, self.h * self.f), 0)
        return img, ImageDraw.Draw(img)

    def _scale(self, pts):
        f = self.f
        return [(x * f + 0.5 * (f - 1), y * f + 0.5 * (f - 1)) for x, y in pts]

    def _down(self, img):
        small = img.resize((self.w, self.h), Image.BOX)
        return np.asarray(small, dtype=np.float32) / 255.0

    def polygon(self, pts):
        img, d = self._new()
        d.polygon(self._scale(pts), fill=255)
        return self._down(img)

    def polygons(self, list_of_pts):
        img, d = self._new()
        for pts in list_of_pts:
            d.polygon(self._scale(pts), fill=255)
        return self._down(img)

    def lines(self, list_of_pts, width):
        img, d = self._new()
        for pts in list_of_pts:
            d.line(self._scale(pts), fill=255, width=max(1, int(round(width * self.f))), joint="curve")
        return self._down(img)

    def ellipses(self, boxes):
        img, d = self._new()
        for (x0, y0, x1, y1) in boxes:
            f = self.f
            d.ellipse((x0 * f, y0 * f, x1 * f, y1 * f), fill=255)
        return self._down(img)


def over(rgb, alpha, layer_rgb, layer_alpha):
    """Paints a layer over (rgb, alpha) in place; premultiplication is done here."""
    a = layer_alpha[..., None]
    rgb_p = rgb * alpha[..., None]
    rgb_p = layer_rgb * a + rgb_p * (1.0 - a)
    new_alpha = layer_alpha + alpha * (1.0 - layer_alpha)
    safe = np.where(new_alpha > 1e-6, new_alpha, 1.0)[..., None]
    rgb[...] = rgb_p / safe
    alpha[...] = new_alpha


def tint(rgb, mask, colour, amount):
    a = (mask * amount)[..., None]
    rgb[...] = rgb * (1.0 - a) + np.asarray(colour, dtype=np.float32) * a


# ----------------------------------------------------------------------------- chassis


def make_chassis(path_out):
    w, h = 1672, 940
    rng = np.random.default_rng(1672940)

    def noise(sigma):
        n = rng.standard_normal((h, w)).astype(np.float32)
        n = blur(n, sigma, wrap=True)
        return n / (n.std() + 1e-9)

    # Every blur wraps around, so the tiles meet without a seam.
    cloud = 0.6 * noise(60.0) + 0.4 * noise(18.0)
    grain = noise(1.2)
    fine = rng.standard_normal((h, w)).astype(np.float32)
    light = (rng.random((h, w)) > 0.9935).astype(np.float32)
    light = np.maximum(light, 0.6 * blur(light, 0.7, wrap=True) * 4.0)
    pits = (rng.random((h, w)) > 0.992).astype(np.float32)
    pits = np.maximum(pits, 0.5 * blur(pits, 0.8, wrap=True) * 4.0)
    # A few pale mineral flecks, like the odd grain of quartz in stone.
    flecks = (rng.random((h, w)) > 0.99965).astype(np.float32)
    flecks = np.clip(blur(flecks, 1.1, wrap=True) * 9.0, 0.0, 1.0)

    base = np.array([24.0, 58.0, 55.0], dtype=np.float32)
    rgb = np.broadcast_to(base, (h, w, 3)).copy()
    tone = 3.2 * cloud + 4.0 * grain + 3.6 * fine
    rgb += tone[..., None] * np.array([0.8, 1.0, 0.97], dtype=np.float32)
    rgb += light[..., None] * np.array([20.0, 34.0, 31.0], dtype=np.float32)
    rgb -= pits[..., None] * np.array([13.0, 24.0, 23.0], dtype=np.float32)
    rgb += flecks[..., None] * np.array([42.0, 52.0, 46.0], dtype=np.float32)
    save_png(to_u8(rgb), path_out, "RGB")


# ----------------------------------------------------------------------------- knob face


def make_knob_face(path_out):
    w, h = 1270, 1239
    rng = np.random.default_rng(12701239)
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    # The face is stretched into a square when drawn, so it is laid out on an ellipse that
    # becomes a circle there.
    u = (xs - cx) / (w / 2.0)
    v = (ys - cy) / (h / 2.0)
    rho = np.sqrt(u * u + v * v)
    theta = np.arctan2(u, -v)  # clockwise from twelve o'clock
    px = (w + h) / 4.0  # pixels per unit radius

    light_dir = math.radians(-45.0)  # upper left
    facing = np.cos(theta - light_dir)

    r_edge = 0.797
    r_ring_in = 0.665
    r_cap = 0.652

    # Brushed ring: streaks that run round the circle, so noise is smooth along the angle
    # and sharp across the radius.
    n_r, n_t = int(px * 0.2 * 2) + 4, 4096
    streak = rng.standard_normal((n_r, n_t)).astype(np.float32)
    streak = blur(streak, 90.0, wrap=True, axes=(1,))
    streak /= streak.std()
    streak2 = rng.standard_normal((n_r, n_t)).astype(np.float32)
    streak2 = blur(streak2, 12.0, wrap=True, axes=(1,))
    streak2 /= streak2.std()
    rf = np.clip((rho - 0.6) * px * 2, 0, n_r - 2)
    ri = rf.astype(np.int32)
    rfrac = rf - ri
    ti = (((theta / (2 * math.pi)) % 1.0) * n_t).astype(np.int32) % n_t
    mixed = 0.7 * streak + 0.3 * streak2
    brushed = mixed[ri, ti] * (1 - rfrac) + mixed[ri + 1, ti] * rfrac

    def angular_peak(centre, width):
        d = np.angle(np.exp(1j * (theta - centre)))
        return np.exp(-(d / width) ** 2)

    # Anisotropic sheen: the bright wedge towards the light and a fainter one opposite.
    sheen = angular_peak(light_dir, 0.45) + 0.55 * angular_peak(light_dir + math.pi, 0.4)
    sheen += 0.25 * angular_peak(light_dir + math.pi / 2, 0.5) + 0.15 * angular_peak(light_dir - math.pi / 2, 0.5)
    ring_t = (rho - r_ring_in) / (r_edge - r_ring_in)
    ring_level = 70.0 + 105.0 * sheen + 12.0 * facing + 11.0 * brushed
    # Rounded edges of the ring catch less light.
    ring_level *= 0.78 + 0.22 * np.clip(np.sin(np.clip(ring_t, 0, 1) * math.pi), 0, 1) ** 0.6
    ring = np.stack([ring_level * 0.93, ring_level * 1.0, ring_level * 0.985], axis=-1)

    # Matte cap: dark, softly domed, lit from the upper left, with a fine grain.
    grain = blur(rng.standard_normal((h, w)).astype(np.float32), 0.9)
    grain /= grain.std()
    dome = 1.0 - (rho / r_cap) ** 2
    cap_level = 20.0 + 9.0 * np.clip(dome, 0, 1) + 7.0 * facing * (rho / r_cap) + 2.2 * grain
    # A broad, dull reflection keeps it from reading as a hole.
    hx, hy = -0.22, -0.26
    hot = np.exp(-(((u - hx) ** 2 + (v - hy) ** 2) / 0.09))
    cap_level += 9.0 * hot
    cap = np.stack([cap_level * 0.95, cap_level * 1.06, cap_level * 1.07], axis=-1)

    # Chamfer between cap and ring: lit on the side away from the light (it faces inwards).
    chamfer_t = smoothstep(r_cap - 0.004, r_cap + 0.004, rho) * (1 - smoothstep(r_ring_in - 0.004, r_ring_in + 0.002, rho))
    chamfer_level = 34.0 - 26.0 * facing
    chamfer = np.stack([chamfer_level * 0.95, chamfer_level, chamfer_level], axis=-1)

    in_ring = smoothstep(r_ring_in - 0.002, r_ring_in + 0.002, rho)
    rgb = cap * (1 - in_ring[..., None]) + ring * in_ring[..., None]
    rgb = rgb * (1 - chamfer_t[..., None]) + chamfer * chamfer_t[..., None]

    # Outer lip: a thin dark bevel with a highlight where the light strikes it.
    lip = smoothstep(r_edge - 0.018, r_edge - 0.004, rho)
    lip_level = 26.0 + 40.0 * np.clip(facing, 0, 1) ** 2
    lip_rgb = np.stack([lip_level * 0.94, lip_level, lip_level], axis=-1)
    rgb = rgb * (1 - lip[..., None]) + lip_rgb * lip[..., None]
    # A hairline shadow where the ring meets the lip.
    groove = np.exp(-((rho - (r_edge - 0.02)) * px / 1.6) ** 2)
    rgb *= (1 - 0.35 * groove)[..., None]

    edge_px = (r_edge - rho) * px
    alpha = np.clip(edge_px / 1.5 + 0.5, 0.0, 1.0)
    out = np.zeros((h, w, 4), dtype=np.uint8)
    out[..., :3] = to_u8(rgb * (alpha[..., None] > 0))
    out[..., 3] = to_u8(alpha * 255.0)
    save_png(out, path_out, "RGBA")


# ----------------------------------------------------------------------------- overlay


PALETTE = [
    (0.00, (2, 11, 12)),
    (0.18, (6, 28, 29)),
    (0.38, (13, 52, 50)),
    (0.58, (25, 84, 77)),
    (0.78, (50, 124, 112)),
    (0.92, (92, 168, 150)),
    (1.00, (150, 210, 190)),
]


def fin_shape(base, tips, samples=18):
    """A fin outline: along its base, then out through the tips of its rays and back."""
    return path(list(base), catmull_rom([base[-1]] + list(tips) + [base[0]], samples))


def scalloped_fin(base_pts, tip_pts, sag):
    """A spiny fin: membrane edges dip between spine tips."""
    outline = [tuple(p) for p in base_pts]
    back = list(reversed(tip_pts))
    pts = [base_pts[-1]]
    for i in range(len(back)):
        pts.append(back[i])
        if i + 1 < len(back):
            a, b = np.array(back[i]), np.array(back[i + 1])
            mid = 0.5 * (a + b)
            pts.append((mid[0], mid[1] + sag * np.linalg.norm(a - b)))
    pts.append(base_pts[0])
    return outline + catmull_rom(pts[1:-1], 10) + [tuple(base_pts[0])]


def make_overlay(path_out):
    w, h = 1916, 821
    rng = np.random.default_rng(1916821)
    cv = Canvas(w, h, 3)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)

    # --- outlines (the fish faces left; y grows downwards)
    upper_snout = (60, 258)
    gape = (336, 410)
    lower_tip = (30, 522)
    upper_lip = [upper_snout, (88, 292), (150, 330), (240, 372), gape]
    lower_lip = [gape, (220, 458), (130, 486), (62, 502), lower_tip]
    head_top = [upper_snout, (92, 222), (160, 186), (250, 158), (350, 136), (460, 118), (580, 106)]
    back = [(580, 106), (720, 92), (870, 88), (1010, 104), (1150, 146), (1290, 204), (1410, 258), (1500, 294)]
    peduncle = [(1500, 296), (1530, 312), (1536, 384), (1530, 452), (1500, 468)]
    belly = [(1500, 470), (1400, 512), (1260, 576), (1120, 634), (960, 678), (800, 696), (640, 688),
             (500, 660), (390, 630), (290, 600), (196, 570)]
    jaw_under = [(196, 570), (110, 554), (30, 522)]
    body = path(head_top, back, peduncle, belly, jaw_under, list(reversed(lower_lip)), list(reversed(upper_lip)))
    body_m = cv.polygon(body)

    # Mouth: seen into between the jaws, closed in front by the lips' far side.
    mouth = path(upper_lip, lower_lip, [lower_tip, (44, 440), (46, 340), upper_snout])
    mouth_m = cv.polygon(mouth)

    # Fins
    back_x, back_yp = [p[0] for p in back], [p[1] for p in back]
    spine_x = np.linspace(604, 1000, 10)
    spine_h = np.array([50, 84, 98, 100, 94, 84, 72, 60, 50, 44], dtype=float)
    back_y = np.interp(spine_x, back_x, back_yp)
    spine_tips = [(x + 26 + 0.1 * hh, y - hh) for x, y, hh in zip(spine_x, back_y, spine_h)]
    dorsal_base = [(592, back_y[0] + 12)] + [(x, y + 12) for x, y in zip(spine_x[2::3], back_y[2::3])] + [(1012, 120)]
    dorsal = scalloped_fin(dorsal_base, spine_tips, 0.22)

    soft_base = [(1004, 118), (1100, 140), (1200, 176), (1304, 224)]
    soft_tips = [(1014, 44), (1066, 12), (1140, 4), (1226, 18), (1304, 74), (1350, 180)]
    soft_dorsal = fin_shape(soft_base, list(reversed(soft_tips)))

    caudal = path([(1486, 292), (1580, 230), (1690, 144), (1800, 64), (1894, 12)],
                  [(1894, 12), (1886, 120), (1866, 250), (1842, 410)],
                  [(1842, 410), (1866, 570), (1886, 700), (1898, 810)],
                  [(1898, 810), (1800, 742), (1690, 656), (1580, 560), (1486, 474)],
                  [(1486, 474), (1470, 384), (1486, 292)])

    anal = fin_shape([(1350, 524), (1260, 574), (1180, 610), (1100, 638)],
                     [(1094, 690), (1130, 760), (1220, 806), (1320, 790), (1384, 690), (1392, 546)])
    pelvic = fin_shape([(730, 690), (660, 684), (584, 666)],
                       [(556, 716), (600, 780), (690, 812), (790, 816), (814, 776), (782, 722)])
    pectoral = fin_shape([(548, 384), (534, 436), (526, 488)],
                         [(584, 530), (672, 548), (758, 538), (806, 500), (778, 452), (700, 412), (612, 384)])

    dorsal_m = cv.polygon(dorsal)
    soft_m = cv.polygon(soft_dorsal)
    caudal_m = cv.polygon(caudal)
    anal_m = cv.polygon(anal)
    pelvic_m = cv.polygon(pelvic)
    pect_m = cv.polygon(pectoral)

    # --- body columns: top and bottom edge of the body for each x, for shading along the body
    solid = body_m > 0.5
    any_col = solid.any(axis=0)
    top = np.where(any_col, solid.argmax(axis=0), 0).astype(np.float32)
    bottom = np.where(any_col, h - 1 - solid[::-1].argmax(axis=0), 0).astype(np.float32)
    top = blur(top[None, :], 4.0)[0]
    bottom = blur(bottom[None, :], 4.0)[0]
    depth = np.maximum(bottom - top, 1.0)
    vpos = np.clip((ys - top[None, :]) / depth[None, :], 0.0, 1.0)  # 0 along the back, 1 at the belly

    # Height field from the silhouette: drives the rounded lighting.
    # The tail's root is included so the light runs on into the fin without an edge.
    root = np.maximum(body_m, caudal_m * (1 - smoothstep(1530, 1640, xs)))
    height = blur(root, 44.0) * 0.6 + blur(root, 14.0) * 0.4
    gy, gx = np.gradient(height * 150.0)
    nz = 1.0 / np.sqrt(gx * gx + gy * gy + 1.0)
    nx, ny = -gx * nz, -gy * nz
    lx, ly, lz = -0.45, -0.62, 0.64
    lambert = np.clip(nx * lx + ny * ly + nz * lz, 0.0, 1.0)

    # --- scales: overlapping discs laid head to tail; the front-most disc wins
    sc = 25.0
    su = xs / sc
    row_f = (ys - top[None, :]) / (sc * 0.82)
    best = np.full((h, w), 1e9, dtype=np.float32)
    edge_d = np.zeros((h, w), dtype=np.float32)
    r_scale = 0.78
    for dr in (-1, 0, 1):
        for dc in (-1, 0, 1):
            rr = np.floor(row_f) + dr
            stagger = 0.5 * (rr % 2)
            cc = np.floor(su - stagger) + dc
            cxs = cc + stagger
            du = su - cxs
            dv = (row_f - rr - 0.5) * 0.82
            dist = np.sqrt(du * du + dv * dv)
            inside = dist < r_scale
            key = np.where(inside, cxs, 1e9)  # smaller x is nearer the head, so on top
            take = key < best
            best = np.where(take, key, best)
            edge_d = np.where(take, r_scale - dist, edge_d)
    scale_edge = np.exp(-(edge_d * sc / 2.2) ** 2)
    scale_sheen = smoothstep(0.05, 0.5, edge_d) * (1 - smoothstep(0.5, 0.78, edge_d))
    # Scales fade out towards the head, the tail and the belly.
    scale_zone = smoothstep(470, 600, xs) * (1 - smoothstep(1470, 1530, xs)) * (1 - smoothstep(0.8, 0.97, vpos))
    scale_zone *= smoothstep(0.02, 0.1, vpos)

    # --- colour tone for the body
    counter = 0.55 - 0.32 * (1 - vpos) ** 1.5 + 0.18 * smoothstep(0.55, 1.0, vpos)
    mottle = blur(rng.standard_normal((h, w)).astype(np.float32), 26.0)
    mottle /= mottle.std() + 1e-9
    # Dark blotches along the flank: the broken stripe of a largemouth.
    line_y = top + depth * 0.47
    stripe_d = (ys - line_y[None, :]) / (depth[None, :] * 0.1)
    blotch_noise = blur(rng.standard_normal((h, w)).astype(np.float32), 16.0)
    blotch_noise /= blotch_noise.std() + 1e-9
    stripe = np.exp(-stripe_d ** 2) * smoothstep(-0.4, 0.5, blotch_noise) * smoothstep(540, 660, xs)
    stripe *= 1 - smoothstep(1440, 1510, xs)
    # Darker saddles down from the back.
    saddle_noise = blur(rng.standard_normal((h, w)).astype(np.float32), 30.0)
    saddle_noise /= saddle_noise.std() + 1e-9
    saddles = (1 - vpos) ** 2 * smoothstep(0.0, 1.2, saddle_noise)

    tone = counter + 0.24 * (lambert - 0.55) + 0.035 * mottle
    tone -= 0.2 * stripe + 0.09 * saddles
    tone += scale_zone * (0.05 * scale_sheen - 0.12 * scale_edge)
    tone = np.clip(tone, 0.0, 1.0)
    body_rgb = colour_map(tone, PALETTE)

    rgb = np.zeros((h, w, 3), dtype=np.float32)
    alpha = np.zeros((h, w), dtype=np.float32)

    # --- fins
    def fin_layer(mask, rays, dark, light, opacity=0.92):
        # Membranes darken towards their free edges; the rays stand out a little lighter.
        ray_m = cv.lines(rays, 2.6) * mask
        inner = np.clip(blur(mask, 12.0) * 1.35, 0.0, 1.0)
        t = dark + (light - dark) * inner + 0.14 * ray_m + 0.03 * mottle
        colour = colour_map(np.clip(t, 0, 1), PALETTE)
        a = mask * (opacity + (1 - opacity) * ray_m)
        return colour, a

    def rays_between(base_pts, tip_pts, bend=0.0):
        rays = []
        for b, t in zip(base_pts, tip_pts):
            b, t = np.array(b, float), np.array(t, float)
            mid = 0.5 * (b + t) + np.array([bend, 0.0])
            rays.append(catmull_rom([tuple(b), tuple(mid), tuple(t)], 8))
        return rays

    def spread(curve_pts, n, first=0.0, last=1.0):
        c = catmull_rom(curve_pts, 8) if len(curve_pts) > 2 else curve_pts
        return [c[int(round(i))] for i in np.linspace(first * (len(c) - 1), last * (len(c) - 1), n)]

    spine_bases = [(x, y + 10) for x, y in zip(spine_x, back_y)]
    c, a = fin_layer(dorsal_m, [], 0.16, 0.36)
    # Spines stand a little proud of the membrane.
    proud = rays_between(spine_bases, [(x + 3, y - 10) for x, y in spine_tips])
    spine_core = cv.lines(proud, 4.4)
    c = c * (1 - spine_core[..., None]) + colour_map(np.full((h, w), 0.58), PALETTE) * spine_core[..., None]
    over(rgb, alpha, c, np.maximum(a, spine_core))

    soft_rays = rays_between(spread(soft_base, 12), spread(soft_tips, 12, 0.03, 0.97), 10.0)
    c, a = fin_layer(soft_m, soft_rays, 0.17, 0.4)
    over(rgb, alpha, c, a)

    caud_base = spread([(1500, 300), (1508, 384), (1500, 462)], 17)
    caud_tips = spread([(1880, 20), (1876, 130), (1856, 260), (1834, 410), (1856, 560), (1878, 690), (1888, 800)], 17)
    caud_tips = [(x - 8, y) for x, y in caud_tips]
    c, a = fin_layer(caudal_m, rays_between(caud_base, caud_tips, -24.0), 0.16, 0.42)
    over(rgb, alpha, c, a)

    anal_rays = rays_between(spread([(1350, 530), (1230, 592), (1108, 642)], 8),
                             spread([(1386, 566), (1372, 700), (1310, 786), (1210, 800), (1130, 750), (1100, 684)], 8), 6.0)
    c, a = fin_layer(anal_m, anal_rays, 0.17, 0.4)
    over(rgb, alpha, c, a)

    pelvic_rays = rays_between(spread([(724, 692), (660, 686), (596, 670)], 7),
                               spread([(804, 796), (740, 812), (670, 800), (610, 768), (566, 716)], 7), 4.0)
    c, a = fin_layer(pelvic_m, pelvic_rays, 0.18, 0.42)
    over(rgb, alpha, c, a)

    # --- body
    over(rgb, alpha, body_rgb, body_m * (1 - smoothstep(1480, 1536, xs) * caudal_m))

    # Mouth: dark inside, with a hint of the gill rakers at the back and the tongue below.
    mouth_t = 0.03 + 0.1 * (1 - smoothstep(40, 336, xs)) + 0.05 * blur(mouth_m, 8.0)
    rakers = [[(262 + i * 10, 370 + i * 3.5), (280 + i * 10, 402 + i * 2.5)] for i in range(6)]
    raker_m = cv.lines(rakers, 2.2) * mouth_m
    mouth_rgb = colour_map(np.clip(mouth_t + 0.12 * raker_m, 0, 1), PALETTE)
    over(rgb, alpha, mouth_rgb, mouth_m)
    tongue = cv.polygon(catmull_rom([(100, 488), (170, 466), (250, 436), (292, 424), (250, 448), (170, 478), (104, 494)], 8))
    tint(rgb, blur(tongue, 2.0) * mouth_m, colour_map(np.array(0.24), PALETTE), 0.8)
    # Lips: thick, pale edges on both jaws.
    lip_m = cv.lines([catmull_rom(upper_lip, 10), catmull_rom(lower_lip, 10)], 9.0)
    tint(rgb, lip_m, colour_map(np.array(0.58), PALETTE), 0.8)
    tint(rgb, cv.lines([catmull_rom(upper_lip, 10), catmull_rom(lower_lip, 10)], 2.2),
         colour_map(np.array(0.1), PALETTE), 0.7)
    # Small teeth along both jaws.
    teeth = []
    ux, uy = zip(*catmull_rom(upper_lip, 10))
    lx_, ly_ = zip(*catmull_rom(lower_lip[::-1], 10))
    for x in np.linspace(82, 300, 20):
        yu = np.interp(x, ux, uy)
        yl = np.interp(x, lx_, ly_)
        teeth.append([(x, yu + 4), (x + 2, yu + 12)])
        teeth.append([(x + 3, yl - 4), (x + 5, yl - 12)])
    tint(rgb, cv.lines(teeth, 2.6) * mouth_m, colour_map(np.array(0.66), PALETTE), 0.6)

    # --- head: upper jaw bone, lower jaw groove, gill covers, nostrils
    maxilla_top = [(104, 282), (170, 268), (250, 280), (320, 306), (372, 340), (386, 384), (360, 414)]
    maxilla = path(maxilla_top, [(360, 414), gape], list(reversed(upper_lip))[:-1] + [(104, 282)])
    max_m = cv.polygon(maxilla) * body_m
    max_t = np.clip(tone + 0.06 + 0.1 * (lambert - 0.5) + 0.1 * smoothstep(300, 100, ys), 0, 1)
    rgb[...] = rgb * (1 - max_m[..., None] * 0.6) + colour_map(max_t, PALETTE) * (max_m[..., None] * 0.6)
    tint(rgb, cv.lines([catmull_rom(maxilla_top, 10)], 3.6) * body_m, colour_map(np.array(0.07), PALETTE), 0.85)
    tint(rgb, cv.lines([[(x, y + 4) for x, y in catmull_rom(maxilla_top, 10)]], 2.0) * max_m,
         colour_map(np.array(0.62), PALETTE), 0.35)
    jaw_groove = catmull_rom([(70, 528), (150, 532), (240, 512), (330, 470), (380, 440)], 10)
    tint(rgb, cv.lines([jaw_groove], 3.0) * body_m, colour_map(np.array(0.08), PALETTE), 0.6)
    # Pores along the lower jaw.
    jaw_pores = [(x - 4, y + 12, x + 4, y + 19) for x, y in jaw_groove[6:40:7]]
    tint(rgb, cv.ellipses(jaw_pores) * body_m, colour_map(np.array(0.07), PALETTE), 0.7)

    preop = catmull_rom([(392, 192), (414, 280), (424, 372), (410, 462), (364, 542), (300, 584)], 12)
    opercle = catmull_rom([(488, 150), (526, 226), (548, 300), (566, 362), (536, 440), (486, 520), (410, 604)], 12)
    flap = catmull_rom([(540, 318), (582, 348), (560, 372), (546, 378)], 8)
    # Shadow behind the gill cover's free edge, a lighter rim in front of it.
    op_shadow = blur(cv.lines([[(x + 6, y) for x, y in opercle]], 12.0), 5.0)
    tint(rgb, op_shadow * body_m, colour_map(np.array(0.05), PALETTE), 0.55)
    tint(rgb, cv.lines([[(x - 8, y) for x, y in opercle]], 6.0) * body_m, colour_map(np.array(0.62), PALETTE), 0.4)
    tint(rgb, cv.lines([opercle], 3.4) * body_m, colour_map(np.array(0.05), PALETTE), 0.9)
    tint(rgb, cv.lines([preop], 2.8) * body_m, colour_map(np.array(0.09), PALETTE), 0.75)
    tint(rgb, cv.lines([[(x - 6, y) for x, y in preop]], 3.4) * body_m, colour_map(np.array(0.58), PALETTE), 0.3)
    flap_m = blur(cv.polygon(flap + [(528, 300)]), 3.0)
    tint(rgb, flap_m * body_m, colour_map(np.array(0.06), PALETTE), 0.7)
    # Fine lines radiating over the gill cover.
    cheek = []
    for i in range(7):
        t = i / 6
        cheek.append(catmull_rom([(430 + 8 * t, 214 + 330 * t), (470 + 16 * t, 244 + 290 * t),
                                  (516 + 8 * t, 262 + 250 * t)], 6))
    tint(rgb, blur(cv.lines(cheek, 2.0), 1.2) * body_m, colour_map(np.array(0.12), PALETTE), 0.35)
    # Dark bars from the eye back over the cheek.
    streaks = [catmull_rom([(292, 250), (350, 270), (408, 284), (470, 282)], 8),
               catmull_rom([(300, 288), (356, 322), (404, 344)], 8)]
    tint(rgb, blur(cv.lines(streaks, 10.0), 3.0) * body_m, colour_map(np.array(0.09), PALETTE), 0.45)
    nostril = cv.ellipses([(158, 214, 176, 228), (186, 206, 200, 218)])
    tint(rgb, nostril, colour_map(np.array(0.03), PALETTE), 0.9)

    # Lateral line: a row of pores arching with the back.
    ll_x = np.arange(540, 1510, 1.0)
    ll_y = np.interp(ll_x, np.arange(w), top) + 0.32 * np.interp(ll_x, np.arange(w), depth)
    ll_y = blur(ll_y[None, :], 30.0)[0]
    ll_pts = list(zip(ll_x[::10], ll_y[::10]))
    ll_fade = smoothstep(540, 620, xs)
    tint(rgb, cv.lines([ll_pts], 3.8) * body_m * ll_fade, colour_map(np.array(0.09), PALETTE), 0.55)
    tint(rgb, cv.lines([[(x, y - 3.4) for x, y in ll_pts]], 1.6) * body_m * ll_fade, colour_map(np.array(0.66), PALETTE), 0.4)
    pores = [(x - 3, y - 3, x + 3, y + 3) for x, y in list(zip(ll_x, ll_y))[::18]]
    tint(rgb, cv.ellipses(pores) * body_m * ll_fade, colour_map(np.array(0.68), PALETTE), 0.55)

    # --- pectoral fin, in front of the body
    pect_rays = rays_between(spread([(548, 388), (536, 436), (528, 484)], 10),
                             spread([(620, 390), (706, 418), (776, 458), (800, 500), (756, 534), (670, 544), (590, 528)], 10), 0.0)
    c, a = fin_layer(pect_m, pect_rays, 0.26, 0.46, opacity=0.8)
    over(rgb, alpha, c, a)
    pect_root = blur(cv.ellipses([(514, 390, 556, 486)]), 2.0)
    tint(rgb, pect_root, colour_map(np.array(0.14), PALETTE), 0.6)

    # --- eye
    ex, ey, er = 250, 232, 38
    eye_ring = cv.ellipses([(ex - er - 7, ey - er - 7, ex + er + 7, ey + er + 7)])
    tint(rgb, blur(eye_ring, 1.0), colour_map(np.array(0.04), PALETTE), 0.95)
    iris = cv.ellipses([(ex - er, ey - er, ex + er, ey + er)])
    d_eye = np.sqrt((xs - ex) ** 2 + (ys - ey) ** 2) / er
    iris_t = 0.44 + 0.3 * (1 - d_eye) - 0.14 * np.clip((ys - ey) / er, -1, 1)
    iris_t += 0.05 * np.sin(np.arctan2(ys - ey, xs - ex) * 26.0) * smoothstep(0.55, 0.75, d_eye)
    tint(rgb, iris, colour_map(np.clip(iris_t, 0, 1), PALETTE), 1.0)
    pupil = cv.ellipses([(ex - 21, ey - 20, ex + 20, ey + 21)])
    tint(rgb, pupil, colour_map(np.array(0.0), PALETTE), 1.0)
    glint = cv.ellipses([(ex - 14, ey - 15, ex - 3, ey - 4)])
    tint(rgb, blur(glint, 0.8), colour_map(np.array(1.0), PALETTE), 0.85)
    glint2 = cv.ellipses([(ex + 7, ey + 7, ex + 12, ey + 12)])
    tint(rgb, glint2, colour_map(np.array(0.8), PALETTE), 0.5)

    # --- inked outline around the whole silhouette
    sil = np.maximum.reduce([body_m, dorsal_m, soft_m, caudal_m, anal_m, pelvic_m, pect_m, mouth_m])
    rim = np.clip((sil - blur(sil, 2.2)) * 2.5, 0, 1)
    tint(rgb, rim, colour_map(np.array(0.04), PALETTE), 0.85)
    for fin in (pect_m, pelvic_m, anal_m):
        tint(rgb, np.clip((fin - blur(fin, 2.0)) * 2.5, 0, 1), colour_map(np.array(0.07), PALETTE), 0.6)

    out = np.zeros((h, w, 4), dtype=np.uint8)
    a8 = to_u8(alpha * 255.0)
    out[..., :3] = np.where(a8[..., None] > 0, to_u8(rgb), 0)
    out[..., 3] = a8
    save_png(out, path_out, "RGBA")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out_dir, exist_ok=True)
    make_chassis(os.path.join(out_dir, "torvanel-chassis-texture-v1.png"))
    make_knob_face(os.path.join(out_dir, "torvanel-knob-face-v2.png"))
    make_overlay(os.path.join(out_dir, "torvanel-gnarly-bass-overlay-v1.png"))


if __name__ == "__main__":
    main()
