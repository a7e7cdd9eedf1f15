#!/usr/bin/env python3
"""Writes Managed/EasingExpectations.cs: the easing functions' closed forms evaluated in double
precision, at the progress values the tween tests check (each rounded to float first, as the
library receives it). Run from this folder: python3 easing_expectations.py"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def bounce(c, t):
    if t < 1 / 2.75:
        return c * 7.5625 * t * t
    if t < 2 / 2.75:
        w = t - 1.5 / 2.75
        return c * (7.5625 * w * w + 0.75)
    if t < 2.5 / 2.75:
        w = t - 2.25 / 2.75
        return c * (7.5625 * w * w + 0.9375)
    w = t - 2.625 / 2.75
    return c * (7.5625 * w * w + 0.984375)


def sqrt(x):
    return math.sqrt(x) if x >= 0 else float('nan')


def elastic_sin(w):
    return math.sin((w - 0.075) * 2 * math.pi / 0.3)


def clamp01(t):
    return min(1.0, max(0.0, t))


def in_out(t, below, above):
    u = t / 0.5
    return below(u) if u < 1 else above(u)


K = 1.70158
K2 = 1.70158 * 1.525
FORMS = [
    ("QuadIn", lambda s, c, t: c * t * t + s),
    ("QuadOut", lambda s, c, t: -c * t * (t - 2) + s),
    ("QuadInOut", lambda s, c, t: in_out(t, lambda u: c / 2 * u * u + s,
                                         lambda u: -c / 2 * ((u - 1) * ((u - 1) - 2) - 1) + s)),
    ("CubicIn", lambda s, c, t: c * t ** 3 + s),
    ("CubicOut", lambda s, c, t: c * ((t - 1) ** 3 + 1) + s),
    ("CubicInOut", lambda s, c, t: in_out(t, lambda u: c / 2 * u ** 3 + s,
                                          lambda u: c / 2 * ((u - 2) ** 3 + 2) + s)),
    ("QuartIn", lambda s, c, t: c * t ** 4 + s),
    ("QuartOut", lambda s, c, t: -c * ((t - 1) ** 4 - 1) + s),
    ("QuartInOut", lambda s, c, t: in_out(t, lambda u: c / 2 * u ** 4 + s,
                                          lambda u: -c / 2 * ((u - 2) ** 4 - 2) + s)),
    ("QuintIn", lambda s, c, t: c * t ** 5 + s),
    ("QuintOut", lambda s, c, t: c * ((t - 1) ** 5 + 1) + s),
    ("QuintInOut", lambda s, c, t: in_out(t, lambda u: c / 2 * u ** 5 + s,
                                          lambda u: c / 2 * ((u - 2) ** 5 + 2) + s)),
    ("SineIn", lambda s, c, t: -c * math.cos(t * math.pi / 2) + c + s),
    ("SineOut", lambda s, c, t: c * math.sin(t * math.pi / 2) + s),
    ("SineInOut", lambda s, c, t: -c / 2 * (math.cos(math.pi * t) - 1) + s),
    ("ExpoIn", lambda s, c, t: c * 2 ** (10 * (t - 1)) + s),
    ("ExpoOut", lambda s, c, t: c * (1 - 2 ** (-10 * t)) + s),
    ("ExpoInOut", lambda s, c, t: in_out(t, lambda u: c / 2 * 2 ** (10 * (u - 1)) + s,
                                         lambda u: c / 2 * (2 - 2 ** (-10 * (u - 1))) + s)),
    ("CircIn", lambda s, c, t: -c * (sqrt(1 - t * t) - 1) + s),
    ("CircOut", lambda s, c, t: c * sqrt(1 - (t - 1) ** 2) + s),
    ("CircInOut", lambda s, c, t: in_out(t, lambda u: -c / 2 * (sqrt(1 - u * u) - 1) + s,
                                         lambda u: c / 2 * (sqrt(1 - (u - 2) ** 2) + 1) + s)),
    ("Linear", lambda s, c, t: s + c * clamp01(t)),
    ("Spring", lambda s, c, t: s + c * ((math.sin(clamp01(t) * math.pi * (0.2 + 2.5 * clamp01(t) ** 3))
                                          * (1 - clamp01(t)) ** 2.2 + clamp01(t)) * (1 + 1.2 * (1 - clamp01(t))))),
    ("BounceIn", lambda s, c, t: c - bounce(c, 1 - t) + s),
    ("BounceOut", lambda s, c, t: bounce(c, t) + s),
    ("BounceInOut", lambda s, c, t: (c - bounce(c, 1 - 2 * t)) * 0.5 + s if t < 0.5
                                     else bounce(c, 2 * t - 1) * 0.5 + c * 0.5 + s),
    ("BackIn", lambda s, c, t: c * t * t * ((K + 1) * t - K) + s),
    ("BackOut", lambda s, c, t: c * ((t - 1) ** 2 * ((K + 1) * (t - 1) + K) + 1) + s),
    ("BackInOut", lambda s, c, t: in_out(t, lambda u: c / 2 * (u * u * ((K2 + 1) * u - K2)) + s,
                                         lambda u: c / 2 * ((u - 2) ** 2 * ((K2 + 1) * (u - 2) + K2) + 2) + s)),
    ("ElasticIn", lambda s, c, t: s if t == 0 else s + c if t == 1
                  else -(c * 2 ** (10 * (t - 1)) * elastic_sin(t - 1)) + s),
    ("ElasticOut", lambda s, c, t: s if t == 0 else s + c if t == 1
                   else c * 2 ** (-10 * t) * elastic_sin(t) + c + s),
    ("ElasticInOut", lambda s, c, t: s if t == 0 else s + c if t / 0.5 == 2
                     else in_out(t, lambda u: -0.5 * c * 2 ** (10 * (u - 1)) * elastic_sin(u - 1) + s,
                                 lambda u: 0.5 * c * 2 ** (-10 * (u - 1)) * elastic_sin(u - 1) + c + s)),
]

# The quarter points, beyond both ends, and every branch point: the middle (u = 1) and the
# bounce breakpoints as the out form, the in form (1 - t) and the two halves of the in-out
# form meet them.
BREAKS = [1 / 2.75, 2 / 2.75, 2.5 / 2.75]
PROGRESS = sorted(set(f32(t) for t in
                      [-0.5, 0, 0.25, 0.5, 0.75, 0.95, 1, 1.5] + BREAKS + [1 - b for b in BREAKS] +
                      [(1 - b) / 2 for b in BREAKS] + [(1 + b) / 2 for b in BREAKS]))
ENDS = [(2.0, 7.0), (10.0, -6.0)]


def angle(start, end, value):
    d = end - start
    if d < -180:
        return start + ((360 - start) + end) * value
    if d > 180:
        return start - ((360 - end) + start) * value
    return start + d * value


def punch(amplitude, value):
    if value == 0 or value == 1:
        return 0.0
    return amplitude * 2 ** (-10 * value) * math.sin(value * 2 * math.pi / 0.3)


def literal(x):
    if math.isnan(x):
        return "float.NaN"
    return repr(x)


def main():
    lines = [
        "// Written by easing_expectations.py: the closed forms in double precision.",
        "namespace TolvuTweenTests",
        "{",
        "    public static class EasingExpectations",
        "    {",
        "        // Ease type, start, end, progress (a float), expected value.",
        "        public static readonly double[][] Rows = new double[][]",
        "        {",
    ]
    for index, (name, form) in enumerate(FORMS):
        for s, e in ENDS:
            for t in PROGRESS:
                lines.append("            new double[] { %d, %s, %s, %s, %s }, // %s" %
                             (index, literal(s), literal(e), literal(t), literal(form(s, e - s, t)), name))
    lines += ["        };", "",
              "        // Start, end, value, expected: the shorter way round.",
              "        public static readonly double[][] AngleRows = new double[][]", "        {"]
    for start, end, value in [(350, 10, 1), (10, 350, 1), (350, 10, 0.5), (10, 350, 0.25), (30, 100, 0.5),
                              (100, 30, 1), (0, 180, 1), (0, 181, 1), (181, 0, 1), (-90, 120, 0.75)]:
        value = f32(value)
        lines.append("            new double[] { %s, %s, %s, %s }," %
                     (literal(float(start)), literal(float(end)), literal(value), literal(angle(start, end, value))))
    lines += ["        };", "",
              "        // Amplitude, progress, expected: the decaying punch oscillation.",
              "        public static readonly double[][] PunchRows = new double[][]", "        {"]
    for amplitude in [2.0, -3.0]:
        for value in [0, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 1]:
            value = f32(value)
            lines.append("            new double[] { %s, %s, %s }," %
                         (literal(amplitude), literal(value), literal(punch(amplitude, value))))
    lines += ["        };", "    }", "}", ""]
    with open("Managed/EasingExpectations.cs", "w") as out:
        out.write("\n".join(lines))


main()
