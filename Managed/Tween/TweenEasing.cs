using TolvuEngine;

// The shapes a tween's progress can take; Punch selects none (punches use PunchCurve).
public enum EaseType
{
    QuadIn = 0,
    QuadOut = 1,
    QuadInOut = 2,
    CubicIn = 3,
    CubicOut = 4,
    CubicInOut = 5,
    QuartIn = 6,
    QuartOut = 7,
    QuartInOut = 8,
    QuintIn = 9,
    QuintOut = 10,
    QuintInOut = 11,
    SineIn = 12,
    SineOut = 13,
    SineInOut = 14,
    ExpoIn = 15,
    ExpoOut = 16,
    ExpoInOut = 17,
    CircIn = 18,
    CircOut = 19,
    CircInOut = 20,
    Linear = 21,
    Spring = 22,
    BounceIn = 23,
    BounceOut = 24,
    BounceInOut = 25,
    BackIn = 26,
    BackOut = 27,
    BackInOut = 28,
    ElasticIn = 29,
    ElasticOut = 30,
    ElasticInOut = 31,
    Punch = 32
}

// The eased value between start and end at progress value (0 to 1 over a pass).
public delegate float EasingFunction(float start, float end, float value);

// The easing functions. All arithmetic is float; only Linear and Spring clamp the progress.
public partial class TweenComponent
{
    const float kPi = 3.1415927F;
    const float kHalfPi = 1.5707964F;
    const float kTwoPi = 6.2831855F;
    const float kBackOvershoot = 1.70158F;
    // The elastic forms' period, as a fraction of the pass, and its quarter as phase shift.
    const float kElasticPeriod = 0.3F;
    const float kElasticShift = kElasticPeriod / 4F;

    // Sets easing from easeType; Punch and numbers outside the functions leave it as it is.
    internal void SelectEasing()
    {
        switch (easeType)
        {
            case EaseType.QuadIn: easing = new EasingFunction(QuadIn); break;
            case EaseType.QuadOut: easing = new EasingFunction(QuadOut); break;
            case EaseType.QuadInOut: easing = new EasingFunction(QuadInOut); break;
            case EaseType.CubicIn: easing = new EasingFunction(CubicIn); break;
            case EaseType.CubicOut: easing = new EasingFunction(CubicOut); break;
            case EaseType.CubicInOut: easing = new EasingFunction(CubicInOut); break;
            case EaseType.QuartIn: easing = new EasingFunction(QuartIn); break;
            case EaseType.QuartOut: easing = new EasingFunction(QuartOut); break;
            case EaseType.QuartInOut: easing = new EasingFunction(QuartInOut); break;
            case EaseType.QuintIn: easing = new EasingFunction(QuintIn); break;
            case EaseType.QuintOut: easing = new EasingFunction(QuintOut); break;
            case EaseType.QuintInOut: easing = new EasingFunction(QuintInOut); break;
            case EaseType.SineIn: easing = new EasingFunction(SineIn); break;
            case EaseType.SineOut: easing = new EasingFunction(SineOut); break;
            case EaseType.SineInOut: easing = new EasingFunction(SineInOut); break;
            case EaseType.ExpoIn: easing = new EasingFunction(ExpoIn); break;
            case EaseType.ExpoOut: easing = new EasingFunction(ExpoOut); break;
            case EaseType.ExpoInOut: easing = new EasingFunction(ExpoInOut); break;
            case EaseType.CircIn: easing = new EasingFunction(CircIn); break;
            case EaseType.CircOut: easing = new EasingFunction(CircOut); break;
            case EaseType.CircInOut: easing = new EasingFunction(CircInOut); break;
            case EaseType.Linear: easing = new EasingFunction(Linear); break;
            case EaseType.Spring: easing = new EasingFunction(Spring); break;
            case EaseType.BounceIn: easing = new EasingFunction(BounceIn); break;
            case EaseType.BounceOut: easing = new EasingFunction(BounceOut); break;
            case EaseType.BounceInOut: easing = new EasingFunction(BounceInOut); break;
            case EaseType.BackIn: easing = new EasingFunction(BackIn); break;
            case EaseType.BackOut: easing = new EasingFunction(BackOut); break;
            case EaseType.BackInOut: easing = new EasingFunction(BackInOut); break;
            case EaseType.ElasticIn: easing = new EasingFunction(ElasticIn); break;
            case EaseType.ElasticOut: easing = new EasingFunction(ElasticOut); break;
            case EaseType.ElasticInOut: easing = new EasingFunction(ElasticInOut); break;
        }
    }

    float QuadIn(float start, float end, float value)
    {
        float c = end - start;
        return c * value * value + start;
    }

    float QuadOut(float start, float end, float value)
    {
        float c = end - start;
        return -c * value * (value - 2F) + start;
    }

    float QuadInOut(float start, float end, float value)
    {
        float c = end - start;
        float u = value / 0.5F;
        if (u < 1F)
            return c / 2F * u * u + start;
        float w = u - 1F;
        return -c / 2F * (w * (w - 2F) - 1F) + start;
    }

    float CubicIn(float start, float end, float value)
    {
        float c = end - start;
        return c * value * value * value + start;
    }

    float CubicOut(float start, float end, float value)
    {
        float c = end - start;
        float w = value - 1F;
        return c * (w * w * w + 1F) + start;
    }

    float CubicInOut(float start, float end, float value)
    {
        float c = end - start;
        float u = value / 0.5F;
        if (u < 1F)
            return c / 2F * u * u * u + start;
        float w = u - 2F;
        return c / 2F * (w * w * w + 2F) + start;
    }

    float QuartIn(float start, float end, float value)
    {
        float c = end - start;
        return c * value * value * value * value + start;
    }

    float QuartOut(float start, float end, float value)
    {
        float c = end - start;
        float w = value - 1F;
        return -c * (w * w * w * w - 1F) + start;
    }

    float QuartInOut(float start, float end, float value)
    {
        float c = end - start;
        float u = value / 0.5F;
        if (u < 1F)
            return c / 2F * u * u * u * u + start;
        float w = u - 2F;
        return -c / 2F * (w * w * w * w - 2F) + start;
    }

    float QuintIn(float start, float end, float value)
    {
        float c = end - start;
        return c * value * value * value * value * value + start;
    }

    float QuintOut(float start, float end, float value)
    {
        float c = end - start;
        float w = value - 1F;
        return c * (w * w * w * w * w + 1F) + start;
    }

    float QuintInOut(float start, float end, float value)
    {
        float c = end - start;
        float u = value / 0.5F;
        if (u < 1F)
            return c / 2F * u * u * u * u * u + start;
        float w = u - 2F;
        return c / 2F * (w * w * w * w * w + 2F) + start;
    }

    float SineIn(float start, float end, float value)
    {
        float c = end - start;
        return -c * Mathf.Cos(value * kHalfPi) + c + start;
    }

    float SineOut(float start, float end, float value)
    {
        float c = end - start;
        return c * Mathf.Sin(value * kHalfPi) + start;
    }

    float SineInOut(float start, float end, float value)
    {
        float c = end - start;
        return -c / 2F * (Mathf.Cos(kPi * value) - 1F) + start;
    }

    float ExpoIn(float start, float end, float value)
    {
        float c = end - start;
        return c * Mathf.Pow(2F, 10F * (value - 1F)) + start;
    }

    float ExpoOut(float start, float end, float value)
    {
        float c = end - start;
        return c * (1F - Mathf.Pow(2F, -10F * value)) + start;
    }

    float ExpoInOut(float start, float end, float value)
    {
        float c = end - start;
        float u = value / 0.5F;
        if (u < 1F)
            return c / 2F * Mathf.Pow(2F, 10F * (u - 1F)) + start;
        return c / 2F * (2F - Mathf.Pow(2F, -10F * (u - 1F))) + start;
    }

    float CircIn(float start, float end, float value)
    {
        float c = end - start;
        return -c * (Mathf.Sqrt(1F - value * value) - 1F) + start;
    }

    float CircOut(float start, float end, float value)
    {
        float c = end - start;
        float w = value - 1F;
        return c * Mathf.Sqrt(1F - w * w) + start;
    }

    float CircInOut(float start, float end, float value)
    {
        float c = end - start;
        float u = value / 0.5F;
        if (u < 1F)
            return -c / 2F * (Mathf.Sqrt(1F - u * u) - 1F) + start;
        float w = u - 2F;
        return c / 2F * (Mathf.Sqrt(1F - w * w) + 1F) + start;
    }

    float Linear(float start, float end, float value)
    {
        return Mathf.Lerp(start, end, value);
    }

    float Spring(float start, float end, float value)
    {
        float k = Mathf.Clamp01(value);
        float f = (Mathf.Sin(k * kPi * (0.2F + 2.5F * k * k * k)) * Mathf.Pow(1F - k, 2.2F) + k) * (1F + 1.2F * (1F - k));
        return start + (end - start) * f;
    }

    float BounceIn(float start, float end, float value)
    {
        float c = end - start;
        return c - BounceKernel(c, 1F - value) + start;
    }

    float BounceOut(float start, float end, float value)
    {
        return BounceKernel(end - start, value) + start;
    }

    float BounceInOut(float start, float end, float value)
    {
        float c = end - start;
        if (value < 0.5F)
            return (c - BounceKernel(c, 1F - value * 2F)) * 0.5F + start;
        return BounceKernel(c, value * 2F - 1F) * 0.5F + c * 0.5F + start;
    }

    // Bounces out from 0 to c: four parabolas meeting at c.
    static float BounceKernel(float c, float value)
    {
        if (value < 1F / 2.75F)
            return c * (7.5625F * value * value);
        if (value < 2F / 2.75F)
        {
            float w = value - 1.5F / 2.75F;
            return c * (7.5625F * w * w + 0.75F);
        }
        if (value < 2.5F / 2.75F)
        {
            float w = value - 2.25F / 2.75F;
            return c * (7.5625F * w * w + 0.9375F);
        }
        float v = value - 2.625F / 2.75F;
        return c * (7.5625F * v * v + 0.984375F);
    }

    float BackIn(float start, float end, float value)
    {
        float c = end - start;
        const float k = kBackOvershoot;
        return c * value * value * ((k + 1F) * value - k) + start;
    }

    float BackOut(float start, float end, float value)
    {
        float c = end - start;
        const float k = kBackOvershoot;
        float w = value - 1F;
        return c * (w * w * ((k + 1F) * w + k) + 1F) + start;
    }

    float BackInOut(float start, float end, float value)
    {
        float c = end - start;
        const float k = kBackOvershoot * 1.525F;
        float u = value / 0.5F;
        if (u < 1F)
            return c / 2F * (u * u * ((k + 1F) * u - k)) + start;
        float w = u - 2F;
        return c / 2F * (w * w * ((k + 1F) * w + k) + 2F) + start;
    }

    // The elastic forms oscillate with the change itself as amplitude; the exact end points
    // are returned without evaluating the oscillation.
    float ElasticIn(float start, float end, float value)
    {
        float c = end - start;
        if (value == 0F)
            return start;
        if (value == 1F)
            return start + c;
        float w = value - 1F;
        return -(c * Mathf.Pow(2F, 10F * w) * Mathf.Sin((w - kElasticShift) * kTwoPi / kElasticPeriod)) + start;
    }

    float ElasticOut(float start, float end, float value)
    {
        float c = end - start;
        if (value == 0F)
            return start;
        if (value == 1F)
            return start + c;
        return c * Mathf.Pow(2F, -10F * value) * Mathf.Sin((value - kElasticShift) * kTwoPi / kElasticPeriod) + c + start;
    }

    float ElasticInOut(float start, float end, float value)
    {
        float c = end - start;
        if (value == 0F)
            return start;
        float u = value / 0.5F;
        if (u == 2F)
            return start + c;
        float w = u - 1F;
        if (u < 1F)
            return -0.5F * c * Mathf.Pow(2F, 10F * w) * Mathf.Sin((w - kElasticShift) * kTwoPi / kElasticPeriod) + start;
        return 0.5F * c * Mathf.Pow(2F, -10F * w) * Mathf.Sin((w - kElasticShift) * kTwoPi / kElasticPeriod) + c + start;
    }

    // An angle eased from start towards end the shorter way round (degrees): with value 1 the
    // end angle as reached from start, so 350 to 10 gives 370.
    internal static float InterpolateAngle(float start, float end, float value)
    {
        const float min = 0F;
        const float max = 360F;
        float half = Mathf.Abs((max - min) / 2F);
        float d = end - start;
        if (d < -half)
            return start + ((max - start) + end) * value;
        if (d > half)
            return start - ((max - end) + start) * value;
        return start + d * value;
    }

    // A decaying oscillation about 0 with the elastic period: 0 at both ends of the pass.
    internal static float PunchCurve(float amplitude, float value)
    {
        if (value == 0F || value == 1F)
            return 0F;
        // The phase shift of a sine that starts at 0: period / 2pi * asin(0), which is 0.
        const float shift = 0F;
        return amplitude * Mathf.Pow(2F, -10F * value) * Mathf.Sin((value - shift) * kTwoPi / kElasticPeriod);
    }
}
