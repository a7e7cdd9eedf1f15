namespace TolvuEngine
{
    // The speaker mode of the sound system; the mix is stereo whatever the mode.
    public enum AudioSpeakerMode
    {
        Raw = 0,
        Mono = 1,
        Stereo = 2,
        Quad = 3,
        Surround = 4,
        Mode5point1 = 5,
        Mode7point1 = 6,
        Prologic = 7
    }

    public enum AudioVelocityUpdateMode
    {
        Auto = 0,
        Fixed = 1,
        Dynamic = 2
    }

    public enum FFTWindow
    {
        Rectangular = 0,
        Triangle = 1,
        Hamming = 2,
        Hanning = 3,
        Blackman = 4,
        BlackmanHarris = 5
    }

    public enum AudioRolloffMode
    {
        Logarithmic = 0,
        Linear = 1,
        Custom = 2
    }

    // The 27 built-in reverb settings; User keeps a zone's or filter's own values.
    public enum AudioReverbPreset
    {
        Off = 0,
        Generic = 1,
        PaddedCell = 2,
        Room = 3,
        Bathroom = 4,
        Livingroom = 5,
        Stoneroom = 6,
        Auditorium = 7,
        Concerthall = 8,
        Cave = 9,
        Arena = 10,
        Hangar = 11,
        CarpetedHallway = 12,
        Hallway = 13,
        StoneCorridor = 14,
        Alley = 15,
        Forest = 16,
        City = 17,
        Mountains = 18,
        Quarry = 19,
        Plain = 20,
        ParkingLot = 21,
        SewerPipe = 22,
        Underwater = 23,
        Drugged = 24,
        Dizzy = 25,
        Psychotic = 26,
        User = 27
    }

    public sealed partial class AudioSettings
    {
        public AudioSettings() { }
    }

    public sealed partial class AudioListener : Behaviour
    {
        public AudioListener() { }

        public static float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public static void GetOutputData(float[] samples, int channel) { GetOutputDataHelper(samples, channel); }

        public static float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public static void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }
    }

    public sealed partial class AudioSource
    {
        public AudioSource() { }

        public void Play() { Play(0); }
        public void Stop() { INTERNAL_CALL_Stop(this); }
        public void Pause() { INTERNAL_CALL_Pause(this); }
        public void PlayOneShot(AudioClip clip) { PlayOneShot(clip, 1.0f); }

        public float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public void GetOutputData(float[] samples, int channel) { GetOutputDataHelper(samples, channel); }

        public float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }

        public static void PlayClipAtPosition(AudioClip clip, Vector3 position) { PlayClipAtPosition(clip, position, 1.0f); }

        // An object of its own that plays the clip once at the position and goes when it ends.
        // A missing clip is refused before anything is made.
        public static void PlayClipAtPosition(AudioClip clip, Vector3 position, float volume)
        {
            if (clip == null)
                throw new System.NullReferenceException();
            GameObject gameObject = new GameObject("One shot audio");
            gameObject.transform.position = position;
            AudioSource source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
            source.clip = clip;
            source.volume = volume;
            source.Play();
            Object.Destroy(gameObject, clip.length);
        }
    }

    public sealed partial class AudioReverbZone : Behaviour
    {
        public AudioReverbZone() { }
    }

    public sealed partial class AudioLowPassFilter : Behaviour
    {
        public AudioLowPassFilter() { }
    }

    public sealed partial class AudioHighPassFilter : Behaviour
    {
        public AudioHighPassFilter() { }
    }

    public sealed partial class AudioDistortionFilter : Behaviour
    {
        public AudioDistortionFilter() { }
    }

    public sealed partial class AudioEchoFilter : Behaviour
    {
        public AudioEchoFilter() { }
    }

    public sealed partial class AudioChorusFilter : Behaviour
    {
        public AudioChorusFilter() { }
    }

    public sealed partial class AudioReverbFilter : Behaviour
    {
        public AudioReverbFilter() { }
    }
}
