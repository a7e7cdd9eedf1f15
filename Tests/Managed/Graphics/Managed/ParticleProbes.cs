using System;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // One use of a particle, line, trail, projector, skybox, flare or occlusion member per case
    // name; the C++ side makes the components and checks the engine's side.
    public static class ParticleProbes
    {
        static string Thrown(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        static Particle Make(float energy, float startEnergy, float x)
        {
            Particle p = new Particle();
            p.position = new Vector3(x, 0, 0);
            p.energy = energy;
            p.startEnergy = startEnergy;
            p.size = 1;
            return p;
        }

        public static object Run(string name, TolvuEngine.Object a, TolvuEngine.Object b)
        {
            ParticleEmitter emitter = a as ParticleEmitter;
            switch (name)
            {
                case "particles empty":
                {
                    string read = emitter.particles.Length + " ";
                    emitter.Emit(3);
                    read += emitter.particleCount + " ";
                    emitter.particles = null;
                    read += emitter.particleCount + " ";
                    emitter.Emit(3);
                    emitter.particles = new Particle[0];
                    return read + emitter.particleCount;
                }
                case "particles energy":
                {
                    emitter.particles = new Particle[] { Make(1, 5, 1), Make(0, 5, 2), Make(-1, 5, 3), Make(4, 2, 4) };
                    Particle[] read = emitter.particles;
                    return read.Length + " " + read[0].position.x + " " + read[1].position.x + " " + read[1].startEnergy + " " +
                           read[0].startEnergy;
                }
                case "particle units":
                {
                    Particle p = Make(1, 1, 0);
                    p.rotation = 90;
                    p.angularVelocity = -30;
                    p.color = new Color(0.5f, 2, -1, 0.2f);
                    emitter.particles = new Particle[] { p };
                    Particle r = emitter.particles[0];
                    return Mathf.Abs(r.rotation - 90) < 1e-4f && Mathf.Abs(r.angularVelocity + 30) < 1e-4f ? 
                        "degrees " + r.color.r * 255 + " " + r.color.g * 255 + " " + r.color.b * 255 + " " + r.color.a * 255
                        : "off " + r.rotation + " " + r.angularVelocity;
                }
                case "particles 16251":
                {
                    Particle[] many = new Particle[16251];
                    for (int i = 0; i < many.Length; ++i)
                        many[i] = Make(10, 10, i);
                    emitter.particles = many;
                    string read = emitter.particleCount + " " + emitter.particles[16249].position.x + " ";
                    emitter.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white);
                    emitter.Emit(5);
                    return read + emitter.particleCount;
                }
                case "emit":
                {
                    emitter.Emit(0);
                    string read = emitter.particleCount + " ";
                    emitter.Emit(-4);
                    read += emitter.particleCount + " ";
                    emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, 7, new Color(1, 0, 0, 1), 45, 90);
                    Particle p = emitter.particles[0];
                    return read + emitter.particleCount + " " + p.position + " " + p.energy + " " + p.startEnergy + " " +
                           Mathf.Round(p.rotation) + " " + Mathf.Round(p.angularVelocity) + " " + p.color.r;
                }
                case "simulate": emitter.Simulate(1); return emitter.particleCount;
                case "emitter fields":
                {
                    emitter.minEnergy = -1;
                    emitter.maxEnergy = -2;
                    emitter.minSize = -1;
                    emitter.angularVelocity = 45;
                    emitter.rndAngularVelocity = -3;
                    emitter.worldVelocity = new Vector3(1, 2, 3);
                    emitter.useWorldSpace = false;
                    return emitter.minEnergy + " " + emitter.maxEnergy + " " + emitter.minSize + " " + emitter.angularVelocity +
                           " " + emitter.rndAngularVelocity + " " + emitter.worldVelocity + " " + emitter.useWorldSpace;
                }
                case "color animation":
                {
                    ParticleAnimator animator = a as ParticleAnimator;
                    string read = Thrown(() => animator.colorAnimation = new Color[4]) + "|" +
                                  Thrown(() => animator.colorAnimation = new Color[6]) + "|" +
                                  Thrown(() => animator.colorAnimation = null) + "|";
                    Color[] five = new Color[5];
                    for (int i = 0; i < 5; ++i)
                        five[i] = new Color(i * 0.3f, 1, 0, 0.5f);
                    animator.colorAnimation = five;
                    Color[] back = animator.colorAnimation;
                    return read + back.Length + " " + back[1].r * 255 + " " + back[4].r * 255 + " " + back[2].a * 255;
                }
                case "animator fields":
                {
                    ParticleAnimator animator = a as ParticleAnimator;
                    animator.autodestruct = true;
                    animator.force = new Vector3(0, -9, 0);
                    animator.damping = 0.5f;
                    return animator.autodestruct + " " + animator.force + " " + animator.damping;
                }
                case "renderer curves":
                {
                    ParticleRenderer renderer = a as ParticleRenderer;
                    renderer.widthCurve = new AnimationCurve();
                    string read = (renderer.widthCurve == null) + " " + (renderer.heightCurve == null) + " " +
                                  Thrown(() => renderer.uvTiles = null) + " ";
                    renderer.uvTiles = new Rect[] { new Rect(0, 0, 0.5f, 0.5f), new Rect(0.5f, 0, 0.5f, 0.5f) };
                    renderer.uvAnimationXTileAlias = 3;
                    renderer.maxParticleSizeAlias = 0.75f;
                    return read + renderer.uvTiles.Length + " " + renderer.uvTiles[1].x + " " + renderer.uvAnimationXTile + " " +
                           renderer.maxParticleSize;
                }

                // Lines and trails.
                case "line count 1": (a as LineRenderer).SetVertexCount(1); return null;
                case "line count 2": (a as LineRenderer).SetVertexCount(2); return null;
                case "line count 3":
                {
                    LineRenderer line = a as LineRenderer;
                    line.SetVertexCount(3);
                    for (int i = 0; i < 3; ++i)
                        line.SetPosition(i, new Vector3(i + 1, 0, 0));
                    return null;
                }
                case "line count 5": (a as LineRenderer).SetVertexCount(5); return null;
                case "line count -2": (a as LineRenderer).SetVertexCount(-2); return null;
                case "line position 3": (a as LineRenderer).SetPosition(3, Vector3.one); return null;
                case "line position -1": (a as LineRenderer).SetPosition(-1, Vector3.one); return null;
                case "line width": (a as LineRenderer).SetWidth(2, 3); return null;
                case "line colors": (a as LineRenderer).SetColors(new Color(2, 0.5f, -1, 1), new Color(0, 0, 0, -5)); return null;
                case "trail":
                {
                    TrailRenderer trail = a as TrailRenderer;
                    trail.autodestruct = true;
                    trail.time = 2.5f;
                    trail.startWidth = 1.5f;
                    return trail.autodestruct + " " + trail.time + " " + trail.startWidth;
                }

                // Projectors, skyboxes, flares, occlusion areas.
                case "projector":
                {
                    Projector projector = a as Projector;
                    projector.isOrthoGraphic = true;
                    projector.orthoGraphicSize = 7;
                    string read = projector.orthographic + " " + projector.orthographicSize + " ";
                    projector.material = null;
                    read += (projector.material == null) + " ";
                    projector.material = b as Material;
                    return read + (projector.material == b);
                }
                case "projector destroyed material":
                {
                    Projector projector = a as Projector;
                    projector.material = b as Material;
                    return projector.material == null;
                }
                case "skybox other class": (a as Skybox).material = b as Material; return (a as Skybox).material == null;
                case "flare other class":
                {
                    LensFlare flare = a as LensFlare;
                    flare.flare = (Flare)(object)null;
                    return flare.flare == null;
                }
                case "flare brightness": (a as LensFlare).brightness = 0.25f; return (a as LensFlare).brightness;
                case "occlusion":
                {
                    OcclusionArea area = a as OcclusionArea;
                    area.size = new Vector3(1.5f, -2, 1e6f);
                    area.center = new Vector3(0.25f, 0, -3);
                    return area.size.x + " " + area.size.y + " " + area.size.z + " " + area.center;
                }
            }
            throw new ArgumentException(name);
        }
    }
}
