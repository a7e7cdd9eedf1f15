using System;
using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // An element of the arrays the array conversions read and make.
    public class Item
    {
        public int value;
    }

    // One managed member use per case name; the C++ tables prepare the engine cameras and the
    // screen manager, run a case against a target and check what reached the engine or came back.
    public static class Probes
    {
        static float[] Distances(int count)
        {
            float[] distances = new float[count];
            for (int i = 0; i < count; ++i)
                distances[i] = 10 * i;
            return distances;
        }

        public static object RunCamera(string name, Camera cam, TolvuEngine.Object other)
        {
            switch (name)
            {
                case "fieldOfView=": cam.fieldOfView = 45; return null;
                case "fieldOfView": return cam.fieldOfView;
                case "nearClipPlane=": cam.nearClipPlane = 2; return null;
                case "nearClipPlane": return cam.nearClipPlane;
                case "farClipPlane=": cam.farClipPlane = 50; return null;
                case "farClipPlane": return cam.farClipPlane;
                case "orthographicSize=": cam.orthographicSize = 7; return null;
                case "orthographicSize": return cam.orthographicSize;
                case "orthographic=": cam.orthographic = true; return null;
                case "orthographic": return cam.orthographic;
                case "aspect=": cam.aspect = 2.5f; return null;
                case "aspect": return cam.aspect;
                case "depth=": cam.depth = 3; return null;
                case "depth": return cam.depth;
                case "cullingMask=": cam.cullingMask = 0x30; return null;
                case "cullingMask": return cam.cullingMask;
                case "clearFlags=": cam.clearFlags = CameraClearFlags.Depth; return null;
                case "clearFlags": return (int)cam.clearFlags;
                case "renderingPath=": cam.renderingPath = RenderingPath.DeferredLighting; return null;
                case "renderingPath": return (int)cam.renderingPath;
                case "actualRenderingPath": return (int)cam.actualRenderingPath;
                case "depthTextureMode=": cam.depthTextureMode = DepthTextureMode.DepthNormals; return null;
                case "depthTextureMode": return (int)cam.depthTextureMode;
                case "backgroundColor=": cam.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1); return null;
                case "backgroundColor": return cam.backgroundColor;
                case "rect=": cam.rect = new Rect(0.5f, 0, 0.5f, 0.5f); return null;
                case "rect": return cam.rect;
                case "pixelRect=": cam.pixelRect = new Rect(32, 48, 160, 240); return null;
                case "pixelRect": return cam.pixelRect;
                case "pixelWidth": return cam.pixelWidth;
                case "pixelHeight": return cam.pixelHeight;
                case "targetTexture=": cam.targetTexture = other as RenderTexture; return null;
                case "targetTexture": return cam.targetTexture;
                case "worldToCameraMatrix=":
                {
                    Matrix4x4 m = Matrix4x4.identity;
                    m[0, 3] = 5;
                    cam.worldToCameraMatrix = m;
                    return null;
                }
                case "worldToCameraMatrix": return cam.worldToCameraMatrix;
                case "projectionMatrix=":
                {
                    Matrix4x4 m = Matrix4x4.identity;
                    m[1, 1] = 3;
                    cam.projectionMatrix = m;
                    return null;
                }
                case "projectionMatrix": return cam.projectionMatrix;
                case "cameraToWorldMatrix": return cam.cameraToWorldMatrix;
                case "velocity": return cam.velocity;
                case "layerCullDistances=": cam.layerCullDistances = Distances(32); return null;
                case "layerCullDistances": return cam.layerCullDistances;
                case "layerCullDistances=31": cam.layerCullDistances = Distances(31); return null;
                case "layerCullDistances=33": cam.layerCullDistances = Distances(33); return null;
                case "layerCullDistances=null": cam.layerCullDistances = null; return null;
                case "ResetWorldToCameraMatrix": cam.ResetWorldToCameraMatrix(); return null;
                case "ResetProjectionMatrix": cam.ResetProjectionMatrix(); return null;
                case "ResetAspect": cam.ResetAspect(); return null;
                case "WorldToScreenPoint": return cam.WorldToScreenPoint(new Vector3(1, 2, 0));
                case "WorldToScreenPoint behind": return cam.WorldToScreenPoint(new Vector3(1, 2, -20));
                case "WorldToViewportPoint": return cam.WorldToViewportPoint(new Vector3(1, 2, 0));
                case "ViewportToWorldPoint": return cam.ViewportToWorldPoint(new Vector3(0.5f, 0.5f, 10));
                case "ScreenToWorldPoint": return cam.ScreenToWorldPoint(new Vector3(160, 240, 10));
                case "ScreenToViewportPoint": return cam.ScreenToViewportPoint(new Vector3(80, 120, 7));
                case "ViewportToScreenPoint": return cam.ViewportToScreenPoint(new Vector3(0.25f, 0.75f, 7));
                case "ViewportPointToRay": return cam.ViewportPointToRay(new Vector3(0.5f, 0.5f, 99));
                case "ScreenPointToRay": return cam.ScreenPointToRay(new Vector3(160, 240, 0));
                case "main": return Camera.main;
                case "mainCamera": return Camera.mainCamera;
                case "current": return Camera.current;
                case "allCameras": return Camera.allCameras;
                case "GetScreenWidth": return cam.GetScreenWidth();
                case "GetScreenHeight": return cam.GetScreenHeight();
                case "SetReplacementShader": cam.SetReplacementShader(other as Shader, "RenderType"); return null;
                case "ResetReplacementShader": cam.ResetReplacementShader(); return null;
                case "CopyFrom": cam.CopyFrom(other as Camera); return null;
                case "DoClear": cam.DoClear(); return null;
                case "Render": cam.Render(); return null;
                case "RenderDontRestore": cam.RenderDontRestore(); return null;
                case "RenderWithShader": cam.RenderWithShader(other as Shader, "RenderType"); return null;
                case "SetupCurrent": Camera.SetupCurrent(other as Camera); return null;
                case "SetupCurrent(null)": Camera.SetupCurrent(null); return null;
                case "RenderToCubemap(Cubemap)": return cam.RenderToCubemap(other as Cubemap);
                case "RenderToCubemap(Cubemap,mask)": return cam.RenderToCubemap(other as Cubemap, 64 + 9);
                case "RenderToCubemap(RenderTexture)": return cam.RenderToCubemap(other as RenderTexture);
                case "RenderToCubemap(RenderTexture,mask)": return cam.RenderToCubemap(other as RenderTexture, 2);
                case "IsFiltered": return cam.IsFiltered(other as GameObject);
                case "IsFiltered(null)": return cam.IsFiltered(null);
                // The aliases read and write the same values.
                case "fov": cam.fov = 30; return cam.fieldOfView;
                case "near": cam.near = 0.5f; return cam.nearClipPlane;
                case "far": cam.far = 300; return cam.farClipPlane;
                case "isOrthoGraphic": cam.isOrthoGraphic = true; return cam.orthographic;
            }
            throw new ArgumentException("no camera case " + name);
        }

        // Every member of the screen elements the C++ cases name: the target is the element
        // (or the GUI layer), other the camera, texture or font a case hands over.
        public static object RunGUI(string name, Component target, TolvuEngine.Object other)
        {
            GUIText text = target as GUIText;
            GUITexture texture = target as GUITexture;
            GUIElement element = target as GUIElement;
            switch (name)
            {
                case "HitTest": return element.HitTest(new Vector3(15, 25, 0), (Camera)other);
                case "HitTestOutside": return element.HitTest(new Vector3(74, 25, 0));
                case "GetScreenRect": return element.GetScreenRect((Camera)other);
                case "GetScreenRectWithoutCamera": return element.GetScreenRect();
                case "layer.HitTest": return ((GUILayer)target).HitTest(new Vector3(15, 25, 0));
                case "layer.HitTestMiss": return ((GUILayer)target).HitTest(new Vector3(300, 400, 0));
                case "color=": texture.color = new Color(0.1f, 0.2f, 0.3f, 0.4f); return null;
                case "color": return texture.color;
                case "texture=": texture.texture = (Texture)other; return null;
                case "texture": return texture.texture;
                case "pixelInset=": texture.pixelInset = new Rect(1, 2, 3, 4); return null;
                case "pixelInset": return texture.pixelInset;
                case "text=": text.text = "H\u00e9llo"; return null;
                case "text": return text.text;
                case "pixelOffset=": text.pixelOffset = new Vector2(3, -4); return null;
                case "pixelOffset": return text.pixelOffset;
                case "font=": text.font = (Font)other; return null;
                case "font": return text.font;
                case "material=": text.material = (Material)other; return null;
                case "material": return text.material;
                case "alignment=": text.alignment = TextAlignment.Right; return null;
                case "alignment": return (int)text.alignment;
                case "anchor=": text.anchor = TextAnchor.MiddleCenter; return null;
                case "anchor": return (int)text.anchor;
                case "lineSpacing=": text.lineSpacing = 1.5f; return null;
                case "lineSpacing": return text.lineSpacing;
                case "tabSize=": text.tabSize = 8; return null;
                case "tabSize": return text.tabSize;
                case "fontSize=": text.fontSize = 12; return null;
                case "fontSize": return text.fontSize;
                case "fontStyle=": text.fontStyle = FontStyle.Italic; return null;
                case "fontStyle": return (int)text.fontStyle;
            }
            throw new ArgumentException("no GUI case " + name);
        }

        // Every member of Screen the C++ cases name.
        public static object RunScreen(string name)
        {
            switch (name)
            {
                case "width": return Screen.width;
                case "height": return Screen.height;
                // The layout's one read of both (internal to the engine).
                case "size":
                    return typeof(Screen)
                        .GetMethod("Internal_GetSize", System.Reflection.BindingFlags.NonPublic |
                                                           System.Reflection.BindingFlags.Static)
                        .Invoke(null, null);
                case "currentResolution": return Screen.currentResolution;
                case "resolutions": return Screen.resolutions;
                case "GetResolution": return Screen.GetResolution;
                case "SetResolution(480,320,true,30)": Screen.SetResolution(480, 320, true, 30); return null;
                case "SetResolution(480,320,true)": Screen.SetResolution(480, 320, true); return null;
                case "fullScreen": return Screen.fullScreen;
                case "fullScreen=true": Screen.fullScreen = true; return null;
                case "showCursor": return Screen.showCursor;
                case "showCursor=false": Screen.showCursor = false; return null;
                case "lockCursor": return Screen.lockCursor;
                case "lockCursor=true": Screen.lockCursor = true; return null;
                case "orientation": return (int)Screen.orientation;
                case "orientation=0": Screen.orientation = ScreenOrientation.Unknown; return null;
                case "orientation=3": Screen.orientation = ScreenOrientation.LandscapeLeft; return null;
                case "orientation=5": Screen.orientation = (ScreenOrientation)5; return null;
                case "orientation=-1": Screen.orientation = (ScreenOrientation)(-1); return null;
                case "autorotateToPortrait": return Screen.autorotateToPortrait;
                case "autorotateToPortrait=false": Screen.autorotateToPortrait = false; return null;
                case "autorotateToPortraitUpsideDown": return Screen.autorotateToPortraitUpsideDown;
                case "autorotateToPortraitUpsideDown=false": Screen.autorotateToPortraitUpsideDown = false; return null;
                case "autorotateToLandscapeLeft": return Screen.autorotateToLandscapeLeft;
                case "autorotateToLandscapeLeft=false": Screen.autorotateToLandscapeLeft = false; return null;
                case "autorotateToLandscapeRight": return Screen.autorotateToLandscapeRight;
                case "autorotateToLandscapeRight=false": Screen.autorotateToLandscapeRight = false; return null;
            }
            throw new ArgumentException("no screen case " + name);
        }

        // The width, height and refresh rate of the resolution, through its accessors.
        public static int[] ResolutionFields(Resolution resolution)
        {
            return new int[] { resolution.width, resolution.height, resolution.refreshRate };
        }

        // Items valued 1, 2, 3 ... with a null at index nullAt (none for a negative index).
        public static Item[] Items(int count, int nullAt)
        {
            Item[] items = new Item[count];
            for (int i = 0; i < count; ++i)
                if (i != nullAt)
                    items[i] = new Item { value = i + 1 };
            return items;
        }

        // A test row of the C++ side reads the items into a vector through the array conversion.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ConvertItems(Item[] items);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Item[] MakeItems(int count);

        // The exception the conversion raised, or null; what was converted is kept on the C++ side.
        public static Exception TryConvertItems(Item[] items)
        {
            try
            {
                ConvertItems(items);
                return null;
            }
            catch (Exception e)
            {
                return e;
            }
        }

        public static int SumOfMadeItems(int count)
        {
            int sum = 0;
            foreach (Item item in MakeItems(count))
                sum = sum * 10 + item.value;
            return sum;
        }
    }
}
