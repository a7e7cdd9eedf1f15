using System.Collections;
using TolvuEngine;

// Plays the speaker's clip once at pitch 2 on an object without a source, and fades the
// speaker out over half a second, logging what the tweens leave.
public class AudioTweenProbe : MonoBehaviour
{
    int frames;
    AudioSource speaker;

    static void Report(string what, object value)
    {
        Debug.Log("AudioTweenProbe " + what + " = " + string.Format("{0}", value));
    }

    void Start()
    {
        speaker = GameObject.Find("Speaker").audio;
        Hashtable args = new Hashtable();
        args[TweenComponent.AudioClipKey] = speaker.clip;
        args[TweenComponent.PitchKey] = 2;
        args[TweenComponent.VolumeKey] = 0.5F;
        TweenComponent.AudioPlay(gameObject, args);
        TweenComponent.AudioTweenTo(speaker.gameObject, 0F, 1F, 0.5F);
    }

    void Update()
    {
        ++frames;
        if (frames == 2)
        {
            AudioSource own = audio;
            Report("source added", own != null);
            Report("plays on awake", own.playOnAwake);
            Report("pitch", own.pitch);
            Report("volume", own.volume);
        }
        if (frames == 10)
            Report("playing at frame 10", GetComponent(typeof(TweenComponent)) != null);
        if (frames == 25)
        {
            Report("playing at frame 25", GetComponent(typeof(TweenComponent)) != null);
            Report("speaker volume at frame 25", speaker.volume);
        }
    }
}
