using System;
using System.Collections.Generic;
using System.Text;
using TolvuEngine;

namespace TolvuGUITests
{
    // A behaviour laid out automatically: its kind picks the requests of its OnGUI; it logs per
    // pass but the layout what the requests handed back.
    public class LayoutProbe : MonoBehaviour
    {
        public string kind = "three";
        public bool fourth;
        public bool used;
        int m_LayoutPasses;

        static string R(Rect r) { return string.Format("({0} {1} {2} {3})", r.x, r.y, r.width, r.height); }

        // A style that keeps its entries at their size.
        static GUIStyle Fixed()
        {
            GUIStyle style = new GUIStyle();
            style.stretchWidth = false;
            return style;
        }

        static Texture2D Image(int width, int height) { return new Texture2D(width, height); }

        void OnGUI()
        {
            EventType type = Event.current.type;
            StringBuilder log = new StringBuilder();
            GUIStyle fixedStyle = Fixed();
            if (used && type == EventType.Repaint)
                Event.current.Use();
            switch (kind)
            {
                case "three":
                {
                    Rect a = GUIAutoLayoutCore.GetRect(50, 20, fixedStyle, null);
                    Rect b = GUIAutoLayoutCore.GetRect(60, 30, fixedStyle, null);
                    Rect c = GUIAutoLayoutCore.GetRect(70, 40, fixedStyle, null);
                    log.Append(R(a)).Append(' ').Append(R(b)).Append(' ').Append(R(c));
                    if (!fourth)
                    {
                        Rect grid = GridLayoutSizer.GetGridRect(new GUIItemContent[] { new GUIItemContent("x") }, 1,
                                                                fixedStyle, null);
                        log.Append(" grid ").Append(R(grid));
                        if (type == EventType.Layout)
                            Probes.Add("Layout grid " + R(grid));
                    }
                    if (fourth && type == EventType.Repaint)
                    {
                        try
                        {
                            GUIAutoLayoutCore.GetRect(10, 10, fixedStyle, null);
                        }
                        catch (ArgumentException e)
                        {
                            log.Append(" ").Append(e.Message);
                        }
                    }
                    break;
                }
                case "lastrect":
                {
                    Rect before = GUIAutoLayoutCore.GetLastRect();
                    GUIAutoLayoutCore.GetRect(50, 20, fixedStyle, null);
                    GUIAutoLayoutCore.GetRect(60, 30, fixedStyle, null);
                    log.Append(R(before)).Append(' ').Append(R(GUIAutoLayoutCore.GetLastRect()));
                    break;
                }
                case "stretch":
                case "stretchall":
                {
                    GUIStyle button = kind == "stretch" ? Fixed() : new GUIStyle();
                    GUIAutoLayout.BeginFixedArea(new Rect(0, 0, 300, 50));
                    GUIAutoLayout.BeginHorizontalGroup();
                    GUIAutoLayout.Button(Image(40, 20), button);
                    Rect a = GUIAutoLayoutCore.GetLastRect();
                    GUIAutoLayout.AddStretchSpace();
                    GUIAutoLayout.Button(Image(40, 20), button);
                    Rect b = GUIAutoLayoutCore.GetLastRect();
                    LayoutGroup row = GUIAutoLayoutCore.CurrentGroup();
                    GUIAutoLayout.EndHorizontalGroup();
                    GUIAutoLayout.EndFixedArea();
                    log.Append(R(a)).Append(' ').Append(R(b)).Append(" shares ").Append(row.entries[1].widthStretch)
                        .Append(" of ").Append(row.stretchableCountX);
                    break;
                }
                case "spaces":
                {
                    GUIAutoLayout.BeginFixedArea(new Rect(0, 0, 300, 200));
                    GUIAutoLayout.AddSpace(20);
                    Rect column = GUIAutoLayoutCore.GetLastRect();
                    GUIAutoLayout.BeginHorizontalGroup();
                    GUIAutoLayout.AddSpace(20);
                    Rect row = GUIAutoLayoutCore.GetLastRect();
                    GUIAutoLayout.EndHorizontalGroup();
                    GUIAutoLayout.EndFixedArea();
                    log.Append(R(column)).Append(' ').Append(R(row));
                    break;
                }
                case "area":
                {
                    GUIAutoLayout.BeginFixedArea(new Rect(10, 20, 300, 200));
                    Rect area = GUIAutoLayoutCore.CurrentGroup().rect;
                    Rect child = GUIAutoLayoutCore.GetRect(50, 20, fixedStyle, null);
                    GUIAutoLayout.EndFixedArea();
                    log.Append(R(area)).Append(' ').Append(R(child));
                    break;
                }
                case "password":
                {
                    GUIStyle own = new GUIStyle();
                    GUIAutoLayout.PasswordField("abc", '*', own);
                    LayoutGroup top = GUIAutoLayoutCore.CurrentGroup();
                    if (type == EventType.Layout)
                        Probes.Add("measured with the text field style " +
                                   (top.entries[top.entries.Count - 1].style == GUI.skin.textField));
                    break;
                }
                case "composition":
                {
                    // The first field takes the keyboard at the end of the first repaint.
                    GUIStyle field = Fixed();
                    GUI.NameNextControl("field");
                    string first = GUIAutoLayout.TextField("ab", field);
                    Rect a = GUIAutoLayoutCore.GetLastRect();
                    string second = GUIAutoLayout.TextField("ab", field);
                    Rect b = GUIAutoLayoutCore.GetLastRect();
                    if (type == EventType.Repaint)
                        GUI.FocusControlByName("field");
                    log.Append(R(a)).Append(' ').Append(R(b)).Append(' ').Append(first).Append(' ').Append(second);
                    break;
                }
                case "window":
                {
                    Rect r = GUIAutoLayout.LayoutWindow(1, new Rect(30, 40, 200, 100), WindowContents, "W", GUIStyle.none);
                    log.Append(R(r));
                    break;
                }
                case "passes":
                {
                    // The first layout pass: a stretching entry and one fixed 90 wide by an option;
                    // the next ones: two entries that keep their size, with no options.
                    if (type == EventType.Layout)
                        m_LayoutPasses++;
                    bool first = m_LayoutPasses == 1;
                    GUIAutoLayout.BeginFixedArea(new Rect(0, 0, 300, 50));
                    GUIAutoLayout.BeginHorizontalGroup();
                    Rect a = GUIAutoLayoutCore.GetRect(50, 20, first ? new GUIStyle() : fixedStyle, null);
                    Rect b = GUIAutoLayoutCore.GetRect(60, 30, fixedStyle,
                                                       first ? new[] { GUIAutoLayout.FixedWidthOption(90) } : null);
                    GUIAutoLayout.EndHorizontalGroup();
                    GUIAutoLayout.EndFixedArea();
                    log.Append(R(a)).Append(' ').Append(R(b));
                    break;
                }
                case "unbalanced":
                    try
                    {
                        GUIAutoLayout.EndVerticalGroup();
                        GUIAutoLayout.EndVerticalGroup();
                    }
                    catch (InvalidOperationException e)
                    {
                        log.Append(e.GetType().Name);
                    }
                    break;
            }
            if (type != EventType.Layout)
                Probes.Add(type + " " + log);
        }

        void WindowContents(int id)
        {
            Rect child = GUIAutoLayoutCore.GetRect(50, 20, Fixed(), null);
            LayoutGroup top = GUIAutoLayoutCore.CurrentGroup();
            if (Event.current.type == EventType.Repaint)
                Probes.Add("window child " + R(child) + " group " + R(top.rect) + " window " + top.isWindow);
        }
    }

    public static class LayoutProbes
    {
        // Every field of a layout group, floats to the bit, lists and margins by content.
        static string Dump(LayoutGroup g)
        {
            StringBuilder text = new StringBuilder();
            for (Type t = g.GetType(); t != null && t != typeof(object); t = t.BaseType)
            {
                foreach (System.Reflection.FieldInfo f in t.GetFields(System.Reflection.BindingFlags.Instance |
                                                                      System.Reflection.BindingFlags.Public |
                                                                      System.Reflection.BindingFlags.NonPublic |
                                                                      System.Reflection.BindingFlags.DeclaredOnly))
                {
                    // The renewal's own bookkeeping, which no layout reads.
                    if (f.Name == "m_Shared" || f.Name == "m_AsNewFor")
                        continue;
                    object v = f.GetValue(g);
                    text.Append(f.Name).Append('=');
                    if (v is float)
                        text.Append(BitConverter.ToInt32(BitConverter.GetBytes((float)v), 0));
                    else if (v is Rect)
                    {
                        Rect r = (Rect)v;
                        foreach (float c in new float[] { r.x, r.y, r.width, r.height })
                            text.Append(BitConverter.ToInt32(BitConverter.GetBytes(c), 0)).Append(',');
                    }
                    else if (v is System.Collections.ICollection)
                        text.Append(((System.Collections.ICollection)v).Count);
                    else if (v is EdgeOffsets)
                    {
                        EdgeOffsets m = (EdgeOffsets)v;
                        text.Append(m.left).Append(',').Append(m.right).Append(',').Append(m.top).Append(',')
                            .Append(m.bottom).Append(m.owner == null ? "" : " owned");
                    }
                    else if (v is GUIStyle)
                        text.Append((object)v == GUIStyle.none ? "none" : "other");
                    else
                        text.Append(v);
                    text.Append(' ');
                }
            }
            return text.ToString();
        }

        // A pass whose end throws (its layout lost its top group) still leaves the pass: what
        // came out, then whether the event is gone, the pass is left, no list is current and
        // no request is answered at a cursor, beside whether a request could be before the end.
        public static string PassLeftWhenItsEndThrows()
        {
            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            Event layout = new Event();
            layout.type = EventType.Layout;
            string thrown = "nothing";
            bool atCursorBefore = false;
            try
            {
                GUIUtility.BeginGUI(layout, 0, 918950, true, null);
                atCursorBefore = GUIUtility.s_RequestAtCursor;
                GUIAutoLayoutCore.s_Current.m_ActiveGroup = null;
                GUIUtility.EndGUI(true, false, null);
            }
            catch (Exception e)
            {
                thrown = e.GetType().Name;
                GUIClip.EndThroughException();
            }
            finally
            {
                GUIAutoLayoutCore.RestoreCache(saved);
            }
            return thrown + " " + (Event.current == null) + " " + GUIUtility.s_InsideGUIPass + " " +
                   (GUIUtility.s_CurrentIDList == null) + " " + GUIUtility.s_RequestAtCursor + " " + atCursorBefore;
        }

        // The screen's size as the layout reads it with one call, then as the two properties.
        public static string ScreenSizeReads()
        {
            long size = Screen.Internal_GetSize();
            return (int)size + " " + (int)(size >> 32) + " | " + Screen.width + " " + Screen.height;
        }

        // The top group of a pass that asked for nothing, sized by the shortcut and by the full
        // layout (an area beside it makes the full one run), under a padding: both dumps.
        public static string EmptyPassSizings(int left, int right, int top, int bottom, bool sizedBefore)
        {
            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            try
            {
                GUIStyle padded = new GUIStyle();
                padded.padding = new EdgeOffsets(left, right, top, bottom);
                // A group still holding sizes (not as a pass leaves it) must get them all anew.
                Action<LayoutGroup> size = g => {
                    if (!sizedBefore)
                        return;
                    g.minWidth = 5;
                    g.maxHeight = -0f;
                    g.rect = new Rect(1, 2, 3, float.NaN);
                };
                LayoutGroup quick = new LayoutGroup();
                quick.SetStyle(padded);
                size(quick);
                GUIAutoLayoutCore.s_Current.activeGroup = quick;
                GUIAutoLayoutCore.s_Current.areaGroup = new LayoutGroup();
                GUIAutoLayoutCore.LayoutCurrent();

                LayoutGroup full = new LayoutGroup();
                full.SetStyle(padded);
                size(full);
                LayoutGroup areas = new LayoutGroup();
                areas.Add(new LayoutGroup());
                GUIAutoLayoutCore.s_Current.activeGroup = full;
                GUIAutoLayoutCore.s_Current.areaGroup = areas;
                GUIAutoLayoutCore.LayoutCurrent();
                return Dump(quick) + "\n" + Dump(full);
            }
            finally
            {
                GUIAutoLayoutCore.RestoreCache(saved);
            }
        }

        // A script cache's empty layout passes under a padding of GUIStyle.none, with untouched
        // groups skipped and with every check made: the top group's dump after each of three
        // passes, the two ways on one line each ("skipped | checked").
        public static string UntouchedEmptyPassSizings(int left, int right, int top, int bottom)
        {
            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            Event savedEvent = Event.current;
            EdgeOffsets padding = new EdgeOffsets(GUIStyle.none.padding.left, GUIStyle.none.padding.right,
                                                  GUIStyle.none.padding.top, GUIStyle.none.padding.bottom);
            Event layout = new Event();
            layout.type = EventType.Layout;
            StringBuilder text = new StringBuilder();
            try
            {
                GUIStyle.none.padding = new EdgeOffsets(left, right, top, bottom);
                Event.current = layout;
                string[][] dumps = { new string[3], new string[3] };
                for (int way = 0; way < 2; ++way)
                {
                    GUIAutoLayoutCore.s_SkipUntouchedRenewal = way == 0;
                    GUIAutoLayoutCache cache = GUIAutoLayoutCore.SelectCache(++s_UntouchedSizingID, false);
                    for (int pass = 0; pass < 3; ++pass)
                    {
                        GUIAutoLayoutCore.BeginScriptLayout(cache);
                        GUIAutoLayoutCore.EndScriptLayout();
                        dumps[way][pass] = Dump(cache.m_ActiveGroup) + "/ " + Dump(cache.m_AreaGroup);
                    }
                }
                for (int pass = 0; pass < 3; ++pass)
                    text.Append(dumps[0][pass]).Append(" | ").Append(dumps[1][pass]).Append('\n');
            }
            finally
            {
                GUIAutoLayoutCore.s_SkipUntouchedRenewal = true;
                GUIStyle.none.padding = padding;
                Event.current = savedEvent;
                GUIAutoLayoutCore.RestoreCache(saved);
            }
            return text.ToString();
        }

        static int s_UntouchedSizingID = 919000;

        // A layout group in each state the renewal check must tell apart: per case whether the
        // check finds it as new and whether ResetToNew changed any field ("case new changed").
        public static string AsNewAgainstReset()
        {
            GUIStyle boxed = new GUIStyle();
            GUIStyle owner = new GUIStyle();
            var cases = new System.Collections.Generic.List<KeyValuePair<string, Action<LayoutGroup>>>();
            Action<string, Action<LayoutGroup>> add = (name, change) => cases.Add(new KeyValuePair<string, Action<LayoutGroup>>(name, change));
            add("fresh", g => { });
            add("renewed", g => { g.Add(new LayoutGroup()); g.rect = new Rect(1, 2, 3, 4); g.ResetToNew(); });
            add("laid out empty", g => { g.CalcWidth(); g.SetHorizontal(0, 0); g.CalcHeight(); g.SetVertical(0, 0); });
            add("minWidth", g => g.minWidth = 1);
            add("maxWidth", g => g.maxWidth = 2);
            add("minHeight", g => g.minHeight = 3);
            add("maxHeight", g => g.maxHeight = 4);
            add("negative zero", g => g.minWidth = -0f);
            add("rect x", g => g.rect = new Rect(5, 0, 0, 0));
            add("rect y", g => g.rect = new Rect(0, 5, 0, 0));
            add("rect width", g => g.rect = new Rect(0, 0, 5, 0));
            add("rect height", g => g.rect = new Rect(0, 0, 0, 5));
            add("rect NaN", g => g.rect = new Rect(float.NaN, 0, 0, 0));
            add("rect negative zero", g => g.rect = new Rect(0, -0f, 0, 0));
            add("entry", g => g.Add(new LayoutElement(0, 0, 0, 0, GUIStyle.none)));
            add("horizontal", g => g.isVertical = false);
            add("resetCoords", g => g.resetCoords = true);
            add("spacing", g => g.spacing = 1);
            add("isWindow", g => g.isWindow = true);
            add("windowID", g => g.windowID = 3);
            add("cursor", g => g.cursor = 1);
            add("stretchableCountX", g => g.stretchableCountX = 1);
            add("stretchableCountY", g => g.stretchableCountY = 1);
            add("heightOptionGiven", g => g.heightOptionGiven = true);
            add("widthOptionGiven", g => g.widthOptionGiven = true);
            add("childMinWidth", g => g.childMinWidth = 1);
            add("childMaxWidth", g => g.childMaxWidth = 1);
            add("childMinHeight", g => g.childMinHeight = 1);
            add("childMaxHeight", g => g.childMaxHeight = 1);
            add("style", g => g.SetStyle(boxed));
            add("widthStretch", g => g.widthStretch = 1 - g.widthStretch);
            add("heightStretch", g => g.heightStretch = 1 - g.heightStretch);
            add("margin left", g => g.groupMargin.left = 1);
            add("margin right", g => g.groupMargin.right = 1);
            add("margin top", g => g.groupMargin.top = 1);
            add("margin bottom", g => g.groupMargin.bottom = 1);
            add("margin owned", g => g.groupMargin.owner = owner);
            add("scroll group", null);
            StringBuilder text = new StringBuilder();
            foreach (KeyValuePair<string, Action<LayoutGroup>> c in cases)
            {
                LayoutGroup g = c.Value == null ? new ScrollLayoutGroup() : new LayoutGroup();
                if (c.Value != null)
                    c.Value(g);
                bool asNew = g.IsAsNew();
                string before = Dump(g);
                g.ResetToNew();
                text.Append(c.Key).Append(' ').Append(asNew ? "new" : "old").Append(' ')
                    .Append(before != Dump(g) ? "changed" : "same").Append('\n');
            }
            return text.ToString();
        }

        // One way of changing a script cache's groups between two layout passes that ask for
        // nothing: what is done before the passes, the change, and what puts things back.
        sealed class RenewalRoute
        {
            public string name;
            public Action<GUIAutoLayoutCache> before, change, after;
        }

        static bool RenewalSkipped(GUIAutoLayoutCache cache)
        {
            int count = GUIStyle.none.m_Changes;
            return !cache.m_ActiveGroup.m_Shared && cache.m_ActiveGroup.m_AsNewFor == count &&
                   !cache.m_AreaGroup.m_Shared && cache.m_AreaGroup.m_AsNewFor == count;
        }

        // A script's cache through empty layout passes, its groups changed in between by one
        // route each (every accessor that hands a group out, a reference kept from before,
        // GUIStyle.none's setters and parts, the empty pass's own sizing): per route whether
        // the next renewal skipped its check, and whether both groups then dump as a new group
        // ("route skipped|checked new|old").
        public static string RenewalAfterEachRoute()
        {
            var routes = new List<RenewalRoute>();
            Action<string, Action<GUIAutoLayoutCache>, Action<GUIAutoLayoutCache>, Action<GUIAutoLayoutCache>> add =
                (name, before, change, after) => routes.Add(new RenewalRoute { name = name, before = before, change = change, after = after });
            LayoutGroup kept = null;
            bool stretch = GUIStyle.none.stretchWidth;
            add("untouched", null, c => { }, null);
            add("current group", null, c => GUIAutoLayoutCore.CurrentGroup().spacing = 1, null);
            add("current top", null, c => GUIAutoLayoutCore.s_Current.activeGroup.isVertical = false, null);
            add("current areas", null, c => GUIAutoLayoutCore.s_Current.areaGroup.cursor = 1, null);
            add("cache top", null, c => c.activeGroup.resetCoords = true, null);
            add("cache areas", null, c => c.areaGroup.childMaxHeight = 2, null);
            add("stack peek", null, c => GUIAutoLayoutCore.s_Current.groupStack.Peek().minWidth = 1, null);
            add("stack pop", null, c => { LayoutGroup g = c.groupStack.Pop(); c.groupStack.Push(g); g.rect = new Rect(0, 0, -0f, 0); }, null);
            add("top set", null, c => { LayoutGroup g = new LayoutGroup(); c.activeGroup = g; g.heightOptionGiven = true; }, null);
            add("areas set", null, c => { LayoutGroup g = new LayoutGroup(); GUIAutoLayoutCore.s_Current.areaGroup = g; c.areaGroup = g; g.stretchableCountY = 1; }, null);
            add("control", null, c => GUIAutoLayoutCore.GetRect(10, 10, GUIStyle.none, null), null);
            add("kept from before", c => kept = GUIAutoLayoutCore.CurrentGroup(), c => kept.windowID = 4, null);
            add("kept margin", c => kept = GUIAutoLayoutCore.CurrentGroup(), c => kept.groupMargin.bottom = 1, null);
            add("none stretch", null, c => GUIStyle.none.stretchWidth = !stretch, c => GUIStyle.none.stretchWidth = stretch);
            add("none stretch down", null, c => GUIStyle.none.stretchHeight = true, c => GUIStyle.none.stretchHeight = false);
            add("none margin", null, c => GUIStyle.none.margin.left = 3, c => GUIStyle.none.margin.left = 0);
            add("none margin set", null, c => GUIStyle.none.margin = new EdgeOffsets(0, 0, 0, 7),
                c => GUIStyle.none.margin = new EdgeOffsets(0, 0, 0, 0));
            // The padding is set before the passes: only the empty pass's sizing writes the group.
            add("sized by padding", c => GUIStyle.none.padding = new EdgeOffsets(1, 2, 3, 4), c => { },
                c => GUIStyle.none.padding = new EdgeOffsets(0, 0, 0, 0));

            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            Event savedEvent = Event.current;
            Event layout = new Event();
            layout.type = EventType.Layout;
            StringBuilder text = new StringBuilder();
            try
            {
                int id = 917000;
                foreach (RenewalRoute route in routes)
                {
                    Event.current = layout;
                    GUIAutoLayoutCache cache = GUIAutoLayoutCore.SelectCache(++id, false);
                    if (route.before != null)
                        route.before(cache);
                    for (int pass = 0; pass < 3; ++pass)
                    {
                        GUIAutoLayoutCore.BeginScriptLayout(cache);
                        GUIAutoLayoutCore.EndScriptLayout();
                    }
                    route.change(cache);
                    bool skipped = RenewalSkipped(cache);
                    GUIAutoLayoutCore.BeginScriptLayout(cache);
                    string fresh = Dump(new LayoutGroup());
                    bool asNew = Dump(cache.m_ActiveGroup) == fresh && Dump(cache.m_AreaGroup) == fresh &&
                                 cache.m_GroupStack.Count == 1;
                    GUIAutoLayoutCore.EndScriptLayout();
                    if (route.after != null)
                        route.after(cache);
                    text.Append(route.name).Append(skipped ? " skipped " : " checked ").Append(asNew ? "new" : "old")
                        .Append('\n');
                }
            }
            finally
            {
                GUIStyle.none.stretchWidth = stretch;
                Event.current = savedEvent;
                GUIAutoLayoutCore.RestoreCache(saved);
            }
            return text.ToString();
        }

        // A script pass's list selection inline and the whole way (UseIDList), from the same
        // states: the list bound with its cache, without a cache, with the cache of another ID,
        // without a native list, without a focus list, and none; each with and without emptying
        // the focus list. Per case "inline | whole" as what each left: the current list, the
        // cache handed back and made current, the list's cache and ID, its cursor and focus list.
        public static string ScriptIDListAgainstWholeWay()
        {
            string[] kinds = { "bound", "no cache", "other cache", "no native list", "no focus list", "none" };
            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            IDList savedList = GUIUtility.s_CurrentIDList;
            StringBuilder text = new StringBuilder();
            // A native list's head: the entry at the cursor, the end and the first entry, at a
            // made-up address never read through; the cursor is the entries from the first.
            int word = IntPtr.Size;
            IntPtr memory = System.Runtime.InteropServices.Marshal.AllocHGlobal(3 * word);
            IntPtr first = new IntPtr(0x10000);
            try
            {
                int id = 918000;
                foreach (string kind in kinds)
                {
                    foreach (bool clear in new[] { false, true })
                    {
                        ++id;
                        string[] results = new string[2];
                        for (int way = 0; way < 2; ++way)
                        {
                            System.Runtime.InteropServices.Marshal.WriteIntPtr(memory, 0, new IntPtr(first.ToInt64() + 5 * 8));
                            System.Runtime.InteropServices.Marshal.WriteIntPtr(memory, word, first);
                            System.Runtime.InteropServices.Marshal.WriteIntPtr(memory, 2 * word, first);
                            IDList list = kind == "none" ? null : new IDList(kind == "no native list" ? IntPtr.Zero : memory);
                            if (list != null)
                            {
                                list.focusList.Add(7);
                                if (kind == "no focus list")
                                    list.focusList = null;
                                if (kind != "no cache")
                                {
                                    list.layoutCache = GUIAutoLayoutCore.SelectCache(kind == "other cache" ? id + 100000 : id, false);
                                    list.layoutCacheID = kind == "other cache" ? id + 100000 : id;
                                }
                            }
                            // Something else current before, as after another behaviour's pass.
                            GUIAutoLayoutCore.SelectCache(id + 200000, false);
                            GUIUtility.s_CurrentIDList = new IDList(IntPtr.Zero);
                            GUIUtility.s_InlineScriptIDList = way == 0;
                            GUIAutoLayoutCache cache = null;
                            string thrown = "";
                            try
                            {
                                cache = GUIUtility.UseScriptIDList(list, id, clear);
                            }
                            catch (Exception e)
                            {
                                thrown = " threw " + e.GetType().Name;
                            }
                            finally
                            {
                                GUIUtility.s_InlineScriptIDList = true;
                            }
                            GUIAutoLayoutCache mine = GUIAutoLayoutCore.SelectCache(id, false);
                            results[way] = string.Format(
                                "current {0} cache {1} made current {2} kept {3} {4} cursor {5} focus {6}",
                                (object)GUIUtility.s_CurrentIDList == (object)list, (object)cache == (object)mine,
                                (object)GUIAutoLayoutCore.s_Current.m_ActiveGroup == (object)mine.m_ActiveGroup &&
                                    (object)GUIAutoLayoutCore.s_Current.m_AreaGroup == (object)mine.m_AreaGroup &&
                                    (object)GUIAutoLayoutCore.s_Current.m_GroupStack == (object)mine.m_GroupStack,
                                list != null && (object)list.layoutCache == (object)mine, list != null ? list.layoutCacheID : -1,
                                (System.Runtime.InteropServices.Marshal.ReadIntPtr(memory, 0).ToInt64() - first.ToInt64()) / 8,
                                list != null && list.focusList != null ? list.focusList.Count : -1) + thrown;
                        }
                        text.Append(kind).Append(clear ? " cleared: " : ": ").Append(results[0]).Append(" | ")
                            .Append(results[1]).Append('\n');
                    }
                }
            }
            finally
            {
                System.Runtime.InteropServices.Marshal.FreeHGlobal(memory);
                GUIUtility.s_CurrentIDList = savedList;
                GUIAutoLayoutCore.RestoreCache(saved);
            }
            return text.ToString();
        }

        public static void Set(LayoutProbe probe, string kind, bool fourth, bool used)
        {
            probe.kind = kind;
            probe.fourth = fourth;
            probe.used = used;
        }

        static string R(Rect r) { return string.Format("({0} {1} {2} {3})", r.x, r.y, r.width, r.height); }

        static GUIStyle Margins(int left, int right, int top, int bottom)
        {
            GUIStyle style = new GUIStyle();
            style.stretchWidth = false;
            style.margin = new EdgeOffsets(left, right, top, bottom);
            return style;
        }

        static LayoutElement Entry(float min, float max, GUIStyle style)
        {
            return new LayoutElement(min, max, 10, 10, style ?? Margins(0, 0, 0, 0));
        }

        // An entry's limits and width stretch after the options.
        public static string Options(string which)
        {
            GUIStyle stretching = new GUIStyle();
            LayoutOptionValue[] options;
            switch (which)
            {
                case "min": options = new[] { GUIAutoLayout.MinWidthOption(30) }; break;
                case "max": options = new[] { GUIAutoLayout.MaxWidthOption(5) }; break;
                case "nostretch": options = new[] { GUIAutoLayout.StretchWidthOption(false) }; break;
                default:
                    try
                    {
                        new LayoutElement(10, 20, 0, 0, stretching,
                                          new[] { new LayoutOptionValue(LayoutOptionType.MinWidth, 5) });
                        return "no exception";
                    }
                    catch (InvalidCastException)
                    {
                        return "InvalidCastException";
                    }
            }
            LayoutElement e = new LayoutElement(10, 20, 0, 0, stretching, options);
            return string.Format("{0} {1} stretch {2}", e.minWidth, e.maxWidth, e.widthStretch);
        }

        public static int StretchValue(bool stretch) { return (int)GUIAutoLayout.StretchWidthOption(stretch).value; }

        // The group computations on small trees of sized entries.
        public static string Sizing(string which)
        {
            LayoutGroup g = new LayoutGroup();
            switch (which)
            {
                case "empty":
                {
                    GUIStyle padded = new GUIStyle();
                    padded.padding = new EdgeOffsets(3, 5, 7, 11);
                    g.SetStyle(padded);
                    g.CalcWidth();
                    g.CalcHeight();
                    return string.Format("{0} {1} {2} {3}", g.minWidth, g.maxWidth, g.minHeight, g.maxHeight);
                }
                case "gap":
                {
                    g.isVertical = false;
                    LayoutElement a = Entry(50, 50, Margins(0, 4, 0, 0)), b = Entry(50, 50, Margins(6, 0, 0, 0));
                    g.Add(a);
                    g.Add(b);
                    g.CalcWidth();
                    g.SetHorizontal(0, 106);
                    return string.Format("{0} {1}", b.rect.x - a.rect.xMax, g.minWidth);
                }
                case "columnmargins":
                {
                    g.Add(Entry(50, 50, Margins(3, 5, 0, 0)));
                    g.Add(Entry(50, 50, Margins(7, 2, 0, 0)));
                    g.CalcWidth();
                    return string.Format("{0} {1}", g.margin.left, g.margin.right);
                }
                case "space":
                {
                    g.Add(Entry(50, 50, null));
                    g.Add(new LayoutElement(100, 100, 10, 10, GUIAutoLayoutCore.spaceStyle));
                    g.CalcWidth();
                    return string.Format("{0} {1}", g.minWidth, g.maxWidth);
                }
                case "share":
                case "stretch":
                {
                    g.isVertical = false;
                    LayoutElement a = Entry(50, 100, null), b = Entry(50, 100, null);
                    if (which == "stretch")
                    {
                        a.widthStretch = 1;
                        b.widthStretch = 3;
                    }
                    g.Add(a);
                    g.Add(b);
                    g.CalcWidth();
                    g.SetHorizontal(0, which == "share" ? 150 : 300);
                    return string.Format("{0} {1}", a.rect.width, b.rect.width);
                }
                case "round":
                {
                    g.isVertical = false;
                    LayoutElement a = Entry(2.5f, 2.5f, null), b = Entry(3.5f, 3.5f, null);
                    g.Add(a);
                    g.Add(b);
                    g.CalcWidth();
                    g.SetHorizontal(0, 6);
                    return R(a.rect) + " " + R(b.rect);
                }
                case "scroll":
                {
                    ScrollLayoutGroup s = new ScrollLayoutGroup();
                    GUIStyle bar = new GUIStyle();
                    bar.fixedWidth = bar.fixedHeight = 16;
                    s.horizontalScrollbarStyle = s.verticalScrollbarStyle = bar;
                    s.Add(Entry(500, 500, null));
                    s.CalcWidth();
                    float least = s.minWidth;
                    s.SetHorizontal(0, 300);
                    return string.Format("{0} {1} {2} {3}", s.needsHorizontalScrollbar, s.rect.width, s.clientWidth, least);
                }
                default:
                {
                    GUIItemContent[] contents = new GUIItemContent[5];
                    int[] widths = { 30, 50, 40, 20, 10 }, heights = { 10, 15, 20, 5, 5 };
                    for (int i = 0; i < 5; ++i)
                        contents[i] = new GUIItemContent(new Texture2D(widths[i], heights[i]));
                    GridLayoutSizer grid = new GridLayoutSizer(contents, 2, new GUIStyle(), null);
                    return string.Format("{0} {1} {2} {3} {4}", grid.rows, grid.minWidth, grid.maxWidth, grid.minHeight,
                                         grid.maxHeight);
                }
            }
        }

        // What a toolbar of fixed-width segment styles measures.
        public static float ToolbarWidth(int count, float first, float middle, float last)
        {
            GUIItemContent[] contents = new GUIItemContent[count];
            for (int i = 0; i < count; ++i)
                contents[i] = new GUIItemContent("");
            float height;
            return GUIAutoLayout.ToolbarWidth(contents, Width(middle), Width(first), Width(middle), Width(last), out height);
        }

        static GUIStyle Width(float width)
        {
            GUIStyle style = new GUIStyle();
            style.fixedWidth = width;
            return style;
        }
    }
}
