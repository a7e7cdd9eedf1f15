namespace TolvuEngine
{
    // Where a control's image sits beside its text.
    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3
    }

    // What happens to content larger than its rectangle.
    public enum TextClipping
    {
        Overflow = 0,
        Clip = 1
    }
}
