#!/usr/bin/env python3
"""Writes the built-in GUI skin: its small nine-slice PNGs beside this script, and the skin's
entries ("GameSkin/...") in ../DefaultResources.json, which it replaces on every run.

Each texture is drawn here texel by texel, so the colours a test expects on screen can be
read off this file. Run it again after changing a look; the outputs are kept in the tree.
"""
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "DefaultResources.json")


def write_png(name, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(png)


def framed(fill, edge, size=16, inset=0):
    """A square of `fill` with a one-texel `edge`, in the top left size - inset texels."""
    def pixel(x, y):
        n = size - inset
        if x >= n or y >= n:
            return (0, 0, 0, 0)
        if x == 0 or y == 0 or x == n - 1 or y == n - 1:
            return edge
        return fill
    return pixel


def checked(fill, edge, mark):
    inner = framed(fill, edge, 16, 2)

    def pixel(x, y):
        if 4 <= x <= 9 and 4 <= y <= 9:
            return mark
        return inner(x, y)
    return pixel


def window(title, fill, edge):
    def pixel(x, y):
        if x == 0 or y == 0 or x == 31 or y == 31:
            return edge
        return title if y < 18 else fill
    return pixel


def bar(fill, thickness, vertical):
    def pixel(x, y):
        along = x if vertical else y
        return fill if 8 - thickness // 2 <= along < 8 + thickness // 2 else (0, 0, 0, 0)
    return pixel


# name: (local ID in the built-in resources, width, height, texel function)
TEXTURES = {
    "box": (11001, 16, 16, framed((64, 64, 64, 224), (160, 160, 160, 255))),
    "button active": (11002, 16, 16, framed((48, 48, 48, 255), (255, 255, 255, 255))),
    "button hover": (11003, 16, 16, framed((128, 128, 128, 255), (220, 220, 220, 255))),
    "button on hover": (11004, 16, 16, framed((80, 110, 180, 255), (220, 220, 255, 255))),
    "button on": (11005, 16, 16, framed((60, 90, 160, 255), (200, 200, 255, 255))),
    "button": (11006, 16, 16, framed((96, 96, 96, 255), (200, 200, 200, 255))),
    "horizontal scrollbar thumb": (11007, 16, 16, framed((150, 150, 150, 255), (200, 200, 200, 255))),
    "horizontal scrollbar": (11008, 16, 16, framed((40, 40, 40, 200), (90, 90, 90, 220))),
    "horizontalslider": (11009, 16, 16, bar((110, 110, 110, 255), 4, False)),
    "slider thumb active": (11010, 16, 16, framed((150, 150, 150, 255), (255, 255, 255, 255))),
    "slider thumb": (11011, 16, 16, framed((190, 190, 190, 255), (250, 250, 250, 255))),
    # The resource table spells this one so.
    "slidert humb hover": (11012, 16, 16, framed((215, 215, 215, 255), (255, 255, 255, 255))),
    "toggle active": (11013, 16, 16, framed((90, 90, 90, 255), (255, 255, 255, 255), 16, 2)),
    "toggle hover": (11014, 16, 16, framed((70, 70, 70, 255), (220, 220, 220, 255), 16, 2)),
    "toggle on hover": (11015, 16, 16, checked((70, 70, 70, 255), (220, 220, 220, 255), (140, 220, 140, 255))),
    "toggle on": (11016, 16, 16, checked((40, 40, 40, 255), (200, 200, 200, 255), (120, 200, 120, 255))),
    "toggle on active": (11017, 16, 16, checked((90, 90, 90, 255), (255, 255, 255, 255), (160, 240, 160, 255))),
    "toggle": (11018, 16, 16, framed((40, 40, 40, 255), (200, 200, 200, 255), 16, 2)),
    "vertical scrollbar thumb": (11019, 16, 16, framed((150, 150, 150, 255), (200, 200, 200, 255))),
    "vertical scrollbar": (11020, 16, 16, framed((40, 40, 40, 200), (90, 90, 90, 220))),
    "verticalslider": (11021, 16, 16, bar((110, 110, 110, 255), 4, True)),
    "window on": (11022, 32, 32, window((96, 96, 140, 250), (52, 52, 60, 250), (180, 180, 220, 255))),
    "window": (11023, 32, 32, window((72, 72, 96, 240), (48, 48, 56, 240), (140, 140, 160, 255))),
    "textfield": (11024, 16, 16, framed((24, 24, 24, 255), (120, 120, 120, 255))),
    "textfield on": (11025, 16, 16, framed((24, 24, 24, 255), (180, 180, 255, 255))),
    "textfield hover": (11026, 16, 16, framed((32, 32, 32, 255), (150, 150, 150, 255))),
}
SKIN_LOCAL_ID = 11000
SKIN_SAMPLING = {"m_FilterMode": 0, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}
SCRIPT_LOCAL_ID = 12001

LIGHT = {"r": 0.9, "g": 0.9, "b": 0.9, "a": 1}
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}


def look(texture, color=LIGHT):
    value = {"m_TextColor": color}
    if texture:
        value["m_Background"] = {"ref": "GameSkin/" + texture + ".png"}
    return value


def offsets(left, right, top, bottom):
    return {"m_Left": left, "m_Right": right, "m_Top": top, "m_Bottom": bottom}


def style(**fields):
    names = {"normal": "m_Normal", "hover": "m_Hover", "active": "m_Active", "focused": "m_Focused",
             "onNormal": "m_OnNormal", "onHover": "m_OnHover", "onActive": "m_OnActive", "onFocused": "m_OnFocused",
             "border": "m_Border", "padding": "m_Padding", "margin": "m_Margin", "overflow": "m_Overflow",
             "alignment": "m_Alignment", "wordWrap": "m_WordWrap", "clipping": "m_Clipping",
             "imagePosition": "m_ImagePosition", "contentOffset": "m_ContentOffset",
             "fixedWidth": "m_FixedWidth", "fixedHeight": "m_FixedHeight",
             "stretchWidth": "m_StretchWidth", "stretchHeight": "m_StretchHeight"}
    value = {}
    for key, field in fields.items():
        value[names[key]] = field
    value.setdefault("m_Normal", look(None))
    value.setdefault("m_Margin", offsets(4, 4, 4, 4))
    return value


MIDDLE_CENTRE, UPPER_LEFT, UPPER_CENTRE, MIDDLE_LEFT = 4, 0, 1, 3

STYLES = {
    "_box": style(normal=look("box"), border=offsets(3, 3, 3, 3), padding=offsets(4, 4, 4, 4),
                   alignment=UPPER_CENTRE),
    "_button": style(normal=look("button", WHITE), hover=look("button hover", WHITE),
                      active=look("button active", WHITE), onNormal=look("button on", WHITE),
                      onHover=look("button on hover", WHITE), onActive=look("button active", WHITE),
                      border=offsets(3, 3, 3, 3), padding=offsets(6, 6, 3, 3), alignment=MIDDLE_CENTRE),
    "_toggle": style(normal=look("toggle"), hover=look("toggle hover"), active=look("toggle active"),
                      onNormal=look("toggle on"), onHover=look("toggle on hover"),
                      onActive=look("toggle on active"), border=offsets(14, 0, 14, 0),
                      padding=offsets(18, 2, 0, 2), alignment=UPPER_LEFT),
    "_label": style(padding=offsets(2, 2, 3, 3), alignment=UPPER_LEFT, wordWrap=True),
    "_textField": style(normal=look("textfield"), hover=look("textfield hover"), focused=look("textfield on"),
                         onNormal=look("textfield"), border=offsets(3, 3, 3, 3), padding=offsets(4, 4, 3, 3),
                         alignment=UPPER_LEFT),
    "_textArea": style(normal=look("textfield"), hover=look("textfield hover"), focused=look("textfield on"),
                        onNormal=look("textfield"), border=offsets(3, 3, 3, 3), padding=offsets(4, 4, 3, 3),
                        alignment=UPPER_LEFT, wordWrap=True),
    "_window": style(normal=look("window", WHITE), onNormal=look("window on", WHITE),
                      border=offsets(4, 4, 18, 4), padding=offsets(6, 6, 20, 6), alignment=UPPER_CENTRE,
                      contentOffset=[0, -18], stretchHeight=True),
    "_horizontalSlider": style(normal=look("horizontalslider"), border=offsets(3, 3, 0, 0),
                                padding=offsets(-1, -1, 0, 0), fixedHeight=12),
    "_horizontalSliderThumb": style(normal=look("slider thumb"), hover=look("slidert humb hover"), active=look("slider thumb active"),
                                     border=offsets(3, 3, 3, 3), fixedWidth=10, fixedHeight=12,
                                     margin=offsets(0, 0, 0, 0)),
    "_verticalSlider": style(normal=look("verticalslider"), border=offsets(0, 0, 3, 3),
                              padding=offsets(0, 0, -1, -1), fixedWidth=12, stretchWidth=False, stretchHeight=True),
    "_verticalSliderThumb": style(normal=look("slider thumb"), hover=look("slidert humb hover"), active=look("slider thumb active"),
                                   border=offsets(3, 3, 3, 3), fixedWidth=12, fixedHeight=10,
                                   margin=offsets(0, 0, 0, 0)),
    "_horizontalScrollbar": style(normal=look("horizontal scrollbar"), border=offsets(3, 3, 3, 3), fixedHeight=16,
                                   margin=offsets(1, 1, 1, 1)),
    "_horizontalScrollbarThumb": style(normal=look("horizontal scrollbar thumb"), border=offsets(3, 3, 3, 3),
                                        fixedHeight=16, margin=offsets(0, 0, 0, 0)),
    "_horizontalScrollbarLeftButton": style(normal=look("button"), active=look("button active"),
                                             border=offsets(3, 3, 3, 3), fixedWidth=16, fixedHeight=16,
                                             margin=offsets(0, 0, 0, 0)),
    "_horizontalScrollbarRightButton": style(normal=look("button"), active=look("button active"),
                                              border=offsets(3, 3, 3, 3), fixedWidth=16, fixedHeight=16,
                                              margin=offsets(0, 0, 0, 0)),
    "_verticalScrollbar": style(normal=look("vertical scrollbar"), border=offsets(3, 3, 3, 3), fixedWidth=16,
                                 margin=offsets(1, 1, 1, 1), stretchWidth=False, stretchHeight=True),
    "_verticalScrollbarThumb": style(normal=look("vertical scrollbar thumb"), border=offsets(3, 3, 3, 3), fixedWidth=16,
                                      margin=offsets(0, 0, 0, 0)),
    "_verticalScrollbarUpButton": style(normal=look("button"), active=look("button active"),
                                         border=offsets(3, 3, 3, 3), fixedWidth=16, fixedHeight=16,
                                         margin=offsets(0, 0, 0, 0)),
    "_verticalScrollbarDownButton": style(normal=look("button"), active=look("button active"),
                                           border=offsets(3, 3, 3, 3), fixedWidth=16, fixedHeight=16,
                                           margin=offsets(0, 0, 0, 0)),
    "_scrollView": style(margin=offsets(0, 0, 0, 0)),
}


def main():
    # The local IDs and names are those the engine's table of built-in resources expects.
    entries = []
    for name, (local_id, width, height, pixel) in TEXTURES.items():
        write_png(name + ".png", width, height, pixel)
        # Sampled texel by texel and clamped: a nine-slice stretches its middle texels, and a
        # filtered or wrapped look would blend the neighbouring slice (or the far edge) into
        # them, such as the check box's edge into the transparent texels beside it.
        entries.append({"id": "GameSkin/" + name + ".png", "class": "Texture2D", "localID": local_id,
                        "image": "GUISkin/" + name + ".png",
                        "fields": {"m_Name": name, "m_TextureSettings": SKIN_SAMPLING}})
    entries.append({"id": "GameSkin/GUISkin", "class": "MonoScript", "localID": SCRIPT_LOCAL_ID,
                    "fields": {"m_Name": "GUISkin", "m_ClassName": "GUISkin", "m_Namespace": "TolvuEngine",
                               "m_AssemblyName": "TolvuEngine.dll"}})
    skin = {"m_Name": "GameSkin", "m_Script": {"ref": "GameSkin/GUISkin"}}
    skin.update(STYLES)
    entries.append({"id": "GameSkin/GameSkin.guiskin", "class": "MonoBehaviour", "localID": SKIN_LOCAL_ID,
                    "fields": skin})

    with open(RESOURCES) as f:
        resources = json.load(f)
    kept = [o for o in resources["objects"] if not o["id"].startswith("GameSkin/")]
    resources["objects"] = kept + entries
    with open(RESOURCES, "w") as out:
        out.write("{\n  \"objects\": [\n")
        out.write(",\n".join("    " + json.dumps(o) for o in resources["objects"]))
        out.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
