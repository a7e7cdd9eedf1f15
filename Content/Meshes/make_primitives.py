#!/usr/bin/env python3
"""Writes the built-in primitive meshes as Wavefront OBJ files beside this script.

OBJ's own convention: right-handed, faces counter-clockwise seen from outside; the data
builder turns them into the engine's. Each vertex has a position, a normal and one UV set.
Run it again after changing a shape; the files are kept in the tree.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


class Shape:
    def __init__(self):
        self.vertices = []  # (position, normal, uv)
        self.faces = []     # tuples of vertex indices, counter-clockwise from outside

    def vertex(self, p, n, uv):
        self.vertices.append((p, n, uv))
        return len(self.vertices) - 1

    def write(self, name, comment):
        with open(os.path.join(HERE, name), "w") as out:
            out.write("# %s\n" % comment)
            for p, _, _ in self.vertices:
                out.write("v %.6f %.6f %.6f\n" % p)
            for _, _, uv in self.vertices:
                out.write("vt %.6f %.6f\n" % uv)
            for _, n, _ in self.vertices:
                out.write("vn %.6f %.6f %.6f\n" % n)
            for face in self.faces:
                out.write("f " + " ".join("%d/%d/%d" % (i + 1, i + 1, i + 1) for i in face) + "\n")


def clean(v):
    return tuple(0.0 if abs(c) < 5e-7 else c for c in v)


def cube():
    s = Shape()
    # Outward normal, then the face's right and up directions (right x up = normal).
    sides = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    for n, r, u in sides:
        corners = []
        for cu, cv in ((0, 0), (1, 0), (1, 1), (0, 1)):
            p = tuple(0.5 * n[k] + (cu - 0.5) * r[k] + (cv - 0.5) * u[k] for k in range(3))
            corners.append(s.vertex(p, n, (cu, cv)))
        s.faces.append(tuple(corners))
    s.write("Cube.obj", "1 x 1 x 1 cube about the origin, one quad a side")


def lathe(shape, profile, segments):
    """Turns a profile of (radius, y, normal radius, normal y, v) about +y."""
    rings = []
    for r, y, nr, ny, v in profile:
        ring = []
        for i in range(segments + 1):
            a = 2 * math.pi * i / segments
            # Seen from +y the ring runs clockwise, so that quads face outward.
            c, s_ = math.cos(a), -math.sin(a)
            ring.append(shape.vertex(clean((r * c, y, r * s_)), clean((nr * c, ny, nr * s_)), (i / segments, v)))
        rings.append(ring)
    for lower, upper in zip(rings, rings[1:]):
        for i in range(segments):
            a, b, c, d = lower[i], lower[i + 1], upper[i + 1], upper[i]
            if shape.vertices[a][0] == shape.vertices[b][0]:      # pole below
                shape.faces.append((a, c, d))
            elif shape.vertices[c][0] == shape.vertices[d][0]:    # pole above
                shape.faces.append((a, b, c))
            else:
                shape.faces.append((a, b, c, d))


def sphere():
    s = Shape()
    rings = 16
    profile = []
    for j in range(rings + 1):
        t = math.pi * (j / rings - 0.5)
        profile.append((0.5 * math.cos(t), 0.5 * math.sin(t), math.cos(t), math.sin(t), j / rings))
    lathe(s, profile, 24)
    s.write("Sphere.obj", "sphere of radius 0.5 about the origin")


def capsule():
    s = Shape()
    half = 8
    profile = []
    # Height 2: hemispheres of radius 0.5 on a cylinder from y -0.5 to 0.5.
    for j in range(half + 1):
        t = math.pi * (j / half - 1) / 2
        y = -0.5 + 0.5 * math.sin(t)
        profile.append((0.5 * math.cos(t), y, math.cos(t), math.sin(t), (y + 1) / 2))
    for j in range(half + 1):
        t = math.pi * (j / half) / 2
        y = 0.5 + 0.5 * math.sin(t)
        profile.append((0.5 * math.cos(t), y, math.cos(t), math.sin(t), (y + 1) / 2))
    lathe(s, profile, 24)
    s.write("Capsule.obj", "capsule of height 2 and radius 0.5 along y")


def cylinder():
    s = Shape()
    segments = 24
    lathe(s, [(0.5, -1, 1, 0, 0), (0.5, 1, 1, 0, 1)], segments)
    for y, ny in ((1, 1), (-1, -1)):
        centre = s.vertex((0.0, float(y), 0.0), (0, ny, 0), (0.5, 0.5))
        ring = []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            c, s_ = math.cos(a), math.sin(a)
            ring.append(s.vertex(clean((0.5 * c, float(y), 0.5 * s_)), (0, ny, 0), (0.5 + 0.5 * c, 0.5 + 0.5 * s_)))
        for i in range(segments):
            a, b = ring[i], ring[(i + 1) % segments]
            # Counter-clockwise seen from outside: from +y for the top, -y for the bottom.
            s.faces.append((centre, b, a) if ny > 0 else (centre, a, b))
    s.write("Cylinder.obj", "cylinder of height 2 and radius 0.5 along y, with caps")


def plane():
    s = Shape()
    cells = 10
    grid = {}
    for j in range(cells + 1):
        for i in range(cells + 1):
            x, z = -5 + i, 5 - j
            grid[i, j] = s.vertex((float(x), 0.0, float(z)), (0, 1, 0), (i / cells, j / cells))
    for j in range(cells):
        for i in range(cells):
            s.faces.append((grid[i, j], grid[i + 1, j], grid[i + 1, j + 1], grid[i, j + 1]))
    s.write("Plane.obj", "10 x 10 plane in xz facing +y, ten cells a side")


if __name__ == "__main__":
    cube()
    sphere()
    capsule()
    cylinder()
    plane()
