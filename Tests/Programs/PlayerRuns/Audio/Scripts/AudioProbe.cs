using System;
using TolvuEngine;

// Reads back what the audio API keeps of the values it is given, then plays a one-shot at a
// quarter volume and half scale on the left, and pauses the listener from frame 10 to 15.
public class AudioProbe : MonoBehaviour
{
    int frames;

    static void Report(string what, object value)
    {
        Debug.Log("AudioProbe " + what + " = " + string.Format("{0}", value));
    }

    void Start()
    {
        AudioSource source = GetComponent<AudioSource>();
        AudioClip clip = source.clip;
        Report("clip", string.Format("{0:R} {1} {2} {3} {4}", clip.length, clip.samples, clip.channels, clip.frequency,
                                     clip.isReadyToPlay));
        Report("outputSampleRate", AudioSettings.outputSampleRate);

        source.volume = 2; Report("volume 2", source.volume);
        source.volume = -1; Report("volume -1", source.volume);
        source.spread = 720; Report("spread 720", source.spread);
        source.spread = 400; Report("spread 400", source.spread);
        source.spread = 90; Report("spread 90", source.spread);
        source.panLevel = -1; Report("panLevel -1", source.panLevel);
        source.priority = 300; Report("priority 300", source.priority);
        source.pitch = -10; Report("pitch -10", source.pitch);
        source.pitch = 1;
        source.rolloffFactor = 3; Report("rolloffFactor 3", source.rolloffFactor);
        source.minVolume = 1; Report("minVolume 1", source.minVolume);
        source.maxVolume = 1; Report("maxVolume 1", source.maxVolume);
        source.maxDistance = 0.5f; Report("maxDistance 0.5", source.maxDistance);

        AudioEchoFilter echo = gameObject.AddComponent<AudioEchoFilter>();
        echo.delay = 250.9f; Report("echo delay 250.9", echo.delay);
        echo.delay = 10.7f; Report("echo delay 10.7", echo.delay);
        echo.delay = -5; Report("echo delay -5", echo.delay);
        AudioLowPassFilter lowPass = gameObject.AddComponent<AudioLowPassFilter>();
        lowPass.cutoffFrequency = -100; Report("cutoff -100", lowPass.cutoffFrequency);
        lowPass.enabled = false;
        echo.enabled = false;
        AudioReverbFilter reverb = gameObject.AddComponent<AudioReverbFilter>();
        reverb.reverbPreset = AudioReverbPreset.Generic;
        reverb.room = -3000; Report("reverb room under preset 1", reverb.room);
        reverb.enabled = false;

        AudioReverbZone zone = gameObject.AddComponent<AudioReverbZone>();
        zone.decayTime = 100; Report("zone decayTime 100", zone.decayTime);
        zone.decayTime = 0; Report("zone decayTime 0", zone.decayTime);
        zone.room = 500; Report("zone room 500", zone.room);
        zone.reflectionsDelay = 0.02f; Report("zone reflectionsDelay 0.02", zone.reflectionsDelay);
        zone.reflectionsDelay = 1; Report("zone reflectionsDelay 1", zone.reflectionsDelay);
        zone.minDistance = 8;
        zone.maxDistance = 2; Report("zone maxDistance 2", zone.maxDistance);
        zone.room = -2500;
        zone.reverbPreset = zone.reverbPreset;
        Report("zone room after the same preset", zone.room);
        zone.enabled = false;

        source.clip = null; Report("clip null", source.clip == null);
        source.clip = clip;
        try
        {
            source.PlayOneShot(null);
            Report("PlayOneShot null", "nothing");
        }
        catch (Exception e)
        {
            Report("PlayOneShot null", e.GetType().Name);
        }

        GameObject gone = new GameObject("Gone");
        AudioSource goneSource = gone.AddComponent<AudioSource>();
        DestroyImmediate(gone);
        try
        {
            Report("gone volume", goneSource.volume);
        }
        catch (NullReferenceException e)
        {
            Report("gone volume", "NullReferenceException '" + e.Message + "'");
        }

        try
        {
            AudioSource.PlayClipAtPosition(null, Vector3.zero);
        }
        catch (NullReferenceException)
        {
            Report("PlayClipAtPosition null made", GameObject.Find("One shot audio") != null);
        }
        AudioSource.PlayClipAtPosition(clip, Vector3.zero, 0);
        Report("PlayClipAtPosition made", GameObject.Find("One shot audio") != null);

        source.volume = 0.25f;
        source.pan = -1;
        source.PlayOneShot(clip, 0.5f);
    }

    void Update()
    {
        ++frames;
        if (frames == 10)
            AudioListener.pause = true;
        if (frames == 15)
            AudioListener.pause = false;
        if (frames == 20 || frames == 40)
            Report("one shot object at frame " + frames, GameObject.Find("One shot audio") != null);
    }
}
