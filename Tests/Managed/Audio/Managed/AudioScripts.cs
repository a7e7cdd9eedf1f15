using System;
using System.Reflection;
using System.Text;
using TolvuEngine;

namespace TolvuAudioScriptTests
{
    // What a game's scripts do with the audio classes, one scenario a method; each answers
    // what the script saw as text, and the native test checks the engine side.
    public static class Scripts
    {
        public static void Play(AudioSource source, long delay) { source.Play((ulong)delay); }

        public static int OutputSampleRate() { return AudioSettings.outputSampleRate; }

        public static void SetSpeakerMode(int mode) { AudioSettings.speakerMode = (AudioSpeakerMode)mode; }

        public static int SpeakerMode() { return (int)AudioSettings.speakerMode; }

        public static int DriverCaps() { return (int)AudioSettings.driverCaps; }

        // The listener volume read back after setting it.
        public static float ListenerVolume(float volume)
        {
            AudioListener.volume = volume;
            return AudioListener.volume;
        }

        // The clip assignments of a source that plays `playing`.
        public static string Clips(AudioSource source, AudioClip playing, AudioClip other, AudioClip destroyed)
        {
            StringBuilder seen = new StringBuilder();
            source.clip = playing;
            seen.Append("same clip: playing ").Append(source.isPlaying).Append('\n');
            source.clip = other;
            seen.Append("other clip: playing ").Append(source.isPlaying).Append(", clip is other ")
                .Append(source.clip == other).Append('\n');
            source.clip = destroyed;
            seen.Append("destroyed clip: no clip ").Append(ReferenceEquals(source.clip, null)).Append('\n');
            source.clip = other;
            source.clip = null;
            seen.Append("null: no clip ").Append(ReferenceEquals(source.clip, null)).Append('\n');
            source.PlayOneShot(null);
            source.PlayOneShot(destroyed, 0.5f);
            seen.Append("one-shots of no clip: playing ").Append(source.isPlaying);
            return seen.ToString();
        }

        public static string PauseAndStop(AudioSource source)
        {
            StringBuilder seen = new StringBuilder();
            source.Pause();
            seen.Append("after Pause: playing ").Append(source.isPlaying).Append('\n');
            source.Play();
            seen.Append("after Play: playing ").Append(source.isPlaying).Append('\n');
            source.Stop();
            seen.Append("after Stop: playing ").Append(source.isPlaying);
            return seen.ToString();
        }

        public static bool ListenerPause(bool pause)
        {
            AudioListener.pause = pause;
            return AudioListener.pause;
        }

        public static float Spread(AudioSource source, float spread)
        {
            source.spread = spread;
            return source.spread;
        }

        public static float PanLevel(AudioSource source, float level)
        {
            source.panLevel = level;
            return source.panLevel;
        }

        // Sets the named property of the component to the value (converted to the property's
        // type) and answers what it reads back, "R"-formatted.
        public static string RoundTrip(TolvuEngine.Object target, string property, double value)
        {
            PropertyInfo info = target.GetType().GetProperty(property);
            if (info == null)
                return "no property " + property;
            Type type = info.PropertyType;
            object boxed = type.IsEnum ? Enum.ToObject(type, (int)value) : Convert.ChangeType(value, type);
            info.SetValue(target, boxed, null);
            object read = info.GetValue(target, null);
            if (read is float)
                return ((float)read).ToString("R");
            return type.IsEnum ? ((int)read).ToString() : read.ToString();
        }

        public static string Read(TolvuEngine.Object target, string property)
        {
            object read = target.GetType().GetProperty(property).GetValue(target, null);
            return read is float ? ((float)read).ToString("R") : read.ToString();
        }

        // What reading the named property of an object whose engine object is gone raises.
        public static string ReadGone(object target, string property)
        {
            try
            {
                target.GetType().GetProperty(property).GetValue(target, null);
                return "nothing";
            }
            catch (TargetInvocationException e)
            {
                return e.InnerException.GetType().Name + " '" + e.InnerException.Message + "'";
            }
        }

        // What setting the named float property of an object whose engine object is gone raises.
        public static string SetGone(object target, string property, float value)
        {
            try
            {
                target.GetType().GetProperty(property).SetValue(target, value, null);
                return "nothing";
            }
            catch (TargetInvocationException e)
            {
                return e.InnerException.GetType().Name + " '" + e.InnerException.Message + "'";
            }
        }

        // The volume a source reads back after a script set it, as a fade does.
        public static float Volume(AudioSource source, float volume)
        {
            source.volume = volume;
            return source.volume;
        }

        // The source's and the listener's output and spectrum reads into arrays that hold -1
        // before the call: how many values each changed, one line each.
        public static string Reads(AudioSource source, int length, int channel)
        {
            StringBuilder seen = new StringBuilder();
            float[] samples = Filled(length);
            source.GetOutputData(samples, channel);
            Append(seen, "source wave", samples);
            samples = Filled(length);
            source.GetSpectrumData(samples, channel, FFTWindow.Rectangular);
            Append(seen, "source spectrum", samples);
            samples = Filled(length);
            AudioListener.GetOutputData(samples, channel);
            Append(seen, "listener wave", samples);
            samples = Filled(length);
            AudioListener.GetSpectrumData(samples, channel, FFTWindow.Rectangular);
            Append(seen, "listener spectrum", samples);
            return seen.ToString();
        }

        // A fresh array of the listener's last samples (the overload that makes one).
        public static float[] ListenerWave(int length, int channel) { return AudioListener.GetOutputData(length, channel); }

        public static float[] ListenerSpectrum(int length, int channel, int window)
        {
            return AudioListener.GetSpectrumData(length, channel, (FFTWindow)window);
        }

        public static float[] SourceWave(AudioSource source, int length, int channel)
        {
            return source.GetOutputData(length, channel);
        }

        public static float[] SourceSpectrum(AudioSource source, int length, int channel, int window)
        {
            return source.GetSpectrumData(length, channel, (FFTWindow)window);
        }

        static float[] Filled(int length)
        {
            float[] samples = new float[length];
            for (int i = 0; i < length; ++i)
                samples[i] = -1;
            return samples;
        }

        // "name: n changed" where n counts the values no longer -1.
        static void Append(StringBuilder seen, string name, float[] samples)
        {
            int changed = 0;
            foreach (float s in samples)
                if (s != -1)
                    ++changed;
            seen.Append(name).Append(": ").Append(changed).Append(" changed\n");
        }
    }
}
