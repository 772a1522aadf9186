#!/usr/bin/env python3
"""Makes ship.x, the examples' spaceship: a fuselage of octagonal rings with a pointed nose, two
swept wings and a tail fin, flat-shaded (one normal per face) in two materials, the grey hull
and the blue trim of the wings' tips, the fin and the engine.

  make_ship.py [OUT]   (default: ship.x beside this script)

Left-handed coordinates as Direct3D has them: x right, y up, the nose towards +z. Each face
has its corners clockwise as seen from outside, so that (b - a) x (c - a) points outwards.
"""

import math
import sys
from pathlib import Path

HULL, TRIM = 0, 1
MATERIALS = [
    # diffuse RGBA, power, specular RGB, emissive RGB
    ((0.62, 0.65, 0.70, 1.0), 20.0, (0.8, 0.8, 0.8), (0.0, 0.0, 0.0)),
    ((0.15, 0.35, 0.90, 1.0), 5.0, (0.3, 0.3, 0.3), (0.05, 0.10, 0.30)),
]
SIDES = 8
# The fuselage's rings as (z, radius), tail to nose, then the nose's point.
RINGS = [(-2.0, 0.4), (-1.0, 0.6), (1.0, 0.5)]
NOSE = 2.5


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def dot(u, v):
    return sum(x * y for x, y in zip(u, v))


def unit(v):
    length = math.sqrt(dot(v, v))
    return tuple(x / length for x in v)


class Ship:
    def __init__(self):
        self.positions, self.faces = [], []  # faces: (corner indexes, material)

    def part(self, points, polygons, materials):
        """A convex part: its polygons (indexes into POINTS) turned to face away from its
        centre, each in the material of the same place in MATERIALS."""
        base = len(self.positions)
        self.positions += points
        centre = tuple(sum(axis) / len(points) for axis in zip(*points))
        for polygon, material in zip(polygons, materials):
            a, b, c = (points[i] for i in polygon[:3])
            if dot(cross(sub(b, a), sub(c, a)), sub(a, centre)) < 0:
                polygon = polygon[::-1]
            self.faces.append(([base + i for i in polygon], material))

    def fuselage(self):
        points = []
        for z, radius in RINGS:
            for side in range(SIDES):
                angle = 2 * math.pi * (side + 0.5) / SIDES
                points.append((radius * math.cos(angle), 0.8 * radius * math.sin(angle), z))
        nose = len(points)
        points.append((0.0, 0.0, NOSE))
        polygons, materials = [], []
        for ring in range(len(RINGS) - 1):
            for side in range(SIDES):
                a, b = ring * SIDES + side, ring * SIDES + (side + 1) % SIDES
                polygons += [[a, b, b + SIDES], [a, b + SIDES, a + SIDES]]
                materials += [HULL, HULL]
        last = (len(RINGS) - 1) * SIDES
        for side in range(SIDES):
            polygons.append([last + side, last + (side + 1) % SIDES, nose])
            materials.append(HULL)
        for side in range(1, SIDES - 1):  # the engine's flat end, a fan
            polygons.append([0, side, side + 1])
            materials.append(TRIM)
        self.part(points, polygons, materials)

    def prism(self, outline, axis, thickness, tip_material):
        """A flat triangle of OUTLINE (three points) made THICKNESS thick along AXIS; the side
        opposite the first point takes TIP_MATERIAL."""
        offset = [0.0, 0.0, 0.0]
        offset[axis] = thickness / 2
        low = [tuple(p[i] - offset[i] for i in range(3)) for p in outline]
        high = [tuple(p[i] + offset[i] for i in range(3)) for p in outline]
        polygons, materials = [[0, 1, 2], [3, 4, 5]], [HULL, HULL]
        for i in range(3):
            j = (i + 1) % 3
            polygons += [[i, j, j + 3], [i, j + 3, i + 3]]
            materials += [tip_material if i == 1 else HULL] * 2
        self.part(low + high, polygons, materials)

    def build(self):
        self.fuselage()
        for side in (-1, 1):
            self.prism([(side * 0.45, 0.0, 0.6), (side * 0.45, 0.0, -1.4), (side * 2.4, 0.0, -1.2)],
                       1, 0.12, TRIM)
        self.prism([(0.0, 0.35, -0.6), (0.0, 0.35, -1.9), (0.0, 1.2, -2.0)], 0, 0.1, TRIM)
        return self


def number(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def vectors(items, indent):
    return (",\n").join(indent + "".join(number(x) + ";" for x in item) for item in items) + ";\n"


def faces(lists, indent):
    return (",\n").join(indent + "%d;%s;" % (len(f), ",".join(map(str, f))) for f in lists) + ";\n"


def colour(values):
    return "".join(number(x) + ";" for x in values) + ";"


def x_file(ship):
    normals = []
    for corners, _ in ship.faces:
        a, b, c = (ship.positions[i] for i in corners[:3])
        normals.append(unit(cross(sub(b, a), sub(c, a))))
    face_normals = [[i] * len(corners) for i, (corners, _) in enumerate(ship.faces)]
    out = ["xof 0303txt 0032\n",
           "# Made by make_ship.py: a small spaceship, flat-shaded, in two materials.\n",
           "Frame Ship {\n",
           "  FrameTransformMatrix {\n",
           "    1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
           "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n",
           "  }\n",
           "  Mesh ShipHull {\n",
           "    %d;\n" % len(ship.positions), vectors(ship.positions, "    "),
           "    %d;\n" % len(ship.faces), faces([c for c, _ in ship.faces], "    "),
           "    MeshNormals {\n",
           "      %d;\n" % len(normals), vectors(normals, "      "),
           "      %d;\n" % len(face_normals), faces(face_normals, "      "),
           "    }\n",
           "    MeshMaterialList {\n",
           "      %d;\n" % len(MATERIALS),
           "      %d;\n" % len(ship.faces),
           "      %s;\n" % ",".join(str(m) for _, m in ship.faces)]
    for diffuse, power, specular, emissive in MATERIALS:
        out += ["      Material {\n",
                "        %s\n" % colour(diffuse),
                "        %s;\n" % number(power),
                "        %s\n" % colour(specular),
                "        %s\n" % colour(emissive),
                "      }\n"]
    out += ["    }\n", "  }\n", "}\n"]
    return "".join(out)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "ship.x"
    out.write_text(x_file(Ship().build()), encoding="ascii", newline="\n")


if __name__ == "__main__":
    main()
