#pragma once
// The renderer's shaders. Bodies keep to the OpenGL ES 3.0 subset; a version line is put in front
// ("#version 330 core" on desktop, "#version 300 es" on phones).
namespace engine::shaders {

// ---- lit surfaces: sun (Lambert) + ambient + point lamps, vertex colour × material × texture, fog ----
// Built in variants: POINT_LAMPS (a number of slots) adds the lamps, SHADOWS darkens what the sun
// does not reach, FOG_MODE picks the fog, TEXTURED multiplies in the material's picture.
//
// What goes from the vertices to the pixels is packed into as few four-wide values as the build
// needs: a software rasterizer sets up and steps every one of them for every triangle and pixel,
// however few of its lanes are used. Light that is the same over a whole draw (ambient, the sun's
// colour) comes from uniforms; the sun's share of it is one Lambert factor per vertex. The point's
// place in the sun's depth picture stays a value of its own: working it out per pixel from the
// world point (an affine map, the sun's view being orthographic) saves a value per triangle but
// costs the drawing threads more than interpolating it does, measured on level 1.
inline const char* kLitLayout = R"(
#if SHADOWS || POINT_LAMPS > 0 || FOG_MODE != 0
#define WORLD_POINT 1  // shadows, lamps and fog need the point in the world
#else
#define WORLD_POINT 0
#endif
)";

inline const char* kLitVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform vec3 uSunDir;  // the way the sunlight travels
uniform vec4 uUvST;  // tiling xy, offset zw
invariant gl_Position;  // a depth pre-pass must land on exactly the same depths
out vec4 vColor;
#if WORLD_POINT
out vec4 vPlace;  // xyz the point in the world, w the sun's Lambert factor
#if TEXTURED
out vec2 vUv;
#endif
#elif TEXTURED
out vec3 vUvSun;  // xy the picture's coordinates, z the sun's Lambert factor
#else
out float vSun;  // the sun's Lambert factor
#endif
#if POINT_LAMPS > 0
out vec3 vNormal;
#endif
#if SHADOWS
uniform mat4 uSunPicture;  // from the world to the sun's depth picture (0..1), its depth in z
out vec3 vShadow;  // the sun's view is orthographic: linear in the position, so exact interpolated
#endif
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 normal = uNormalMat * aNormal;
  // The picture's tiling and offset, and its rows top first: affine, so exact per vertex.
  vec2 uv = aUv * uUvST.xy + uUvST.zw;
  uv = vec2(uv.x, 1.0 - uv.y);
  vColor = aColor;
  // The sun per vertex: our faces are flat, so this equals per-pixel Lambert there and leaves
  // the pixel shader only the lamps and fog.
  float sun = max(dot(normalize(normal), -uSunDir), 0.0);
#if WORLD_POINT
  vPlace = vec4(world.xyz, sun);
#if TEXTURED
  vUv = uv;
#endif
#elif TEXTURED
  vUvSun = vec3(uv, sun);
#else
  vSun = sun;
#endif
#if POINT_LAMPS > 0
  vNormal = normal;
#endif
#if SHADOWS
  vShadow = (uSunPicture * world).xyz;
#endif
  gl_Position = uViewProj * world;
}
)";

inline const char* kFogFunction = R"(
uniform vec3 uFogColor;
uniform vec4 uFog;  // mode (0 off, 1 linear, 2 exp, 3 exp2), density, start, end
#if defined(FOG_MODE)
#if FOG_MODE == 1
// Linear fog as one multiply-add: (end - dist) / (end - start) = end / (end - start) - dist / (end - start).
uniform vec2 uFogLine;
#endif
#endif
vec3 applyFog(vec3 rgb, float dist) {
#if defined(FOG_MODE)
  // Built for one mode: 0 off, 1 linear, 2 exp, 3 exp2.
#if FOG_MODE == 0
  return rgb;
#else
#if FOG_MODE == 1
  float keep = clamp(uFogLine.x - dist * uFogLine.y, 0.0, 1.0);
#elif FOG_MODE == 2
  float keep = exp(-uFog.y * dist);
#else
  float k = uFog.y * dist;
  float keep = exp(-k * k);
#endif
  return mix(uFogColor, rgb, keep);
#endif
#else
  float keep = 1.0;
  if (uFog.x > 2.5) {
    float k = uFog.y * dist;
    keep = exp(-k * k);
  } else if (uFog.x > 1.5) {
    keep = exp(-uFog.y * dist);
  } else if (uFog.x > 0.5) {
    keep = clamp((uFog.w - dist) / max(uFog.w - uFog.z, 0.001), 0.0, 1.0);
  }
  return mix(uFogColor, rgb, keep);
#endif
}
)";

inline const char* kLitFragment = R"(
in vec4 vColor;
#if WORLD_POINT
in vec4 vPlace;
#if TEXTURED
in vec2 vUv;
#endif
#elif TEXTURED
in vec3 vUvSun;
#else
in float vSun;
#endif
#if POINT_LAMPS > 0
in vec3 vNormal;
#endif
uniform vec4 uColor;
#if TEXTURED
uniform sampler2D uTex;
#endif
uniform vec3 uEmission;
uniform vec3 uLight;     // what lights the whole surface: ambient, or all the light of an unlit one
uniform vec3 uSunLight;  // the sun's colour on a face turned to it (none on an unlit surface)
#if POINT_LAMPS > 0
// A fixed number of lamp slots per build, so the loop unrolls with constant indices; slots left
// over hold a lamp of no colour.
uniform vec4 uPointPos[POINT_LAMPS];    // xyz position, w one over the range
uniform vec4 uPointColor[POINT_LAMPS];  // rgb colour × intensity
#endif
uniform vec3 uCamPos;
#if SHADOWS
uniform highp sampler2DShadow uShadowMap;
in vec3 vShadow;
uniform vec4 uShadowFade;  // xz centre of the shadowed ground in xy, how dark a shadow is in z, one over its radius in w
uniform vec2 uShadowTexel;  // one texel of the sun's picture
// How much of the sun reaches the point p: 0 in full shadow; filtered depth comparisons soften
// the edge; the shadows fade out towards the edge of the covered ground.
float sunShare(vec3 p) {
  vec3 s = vShadow;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  // Two comparisons half a texel either side, a quarter texel apart across: each is filtered
  // between the four nearest texels by the sampler, so the edge is as soft as four look-ups made
  // it, for half their cost. One alone leaves stair steps of a texel along edges near the camera.
  vec2 texel = uShadowTexel;
  float z = s.z - 0.0006;
  float lit = 0.5 * (texture(uShadowMap, vec3(s.xy + vec2(-0.5, -0.25) * texel, z)) +
                     texture(uShadowMap, vec3(s.xy + vec2(0.5, 0.25) * texel, z)));
  float edge = length(p.xz - uShadowFade.xy) * uShadowFade.w;
  lit = mix(lit, 1.0, clamp((edge - 0.8) * 5.0, 0.0, 1.0));
  // The sky still lights what the sun does not reach.
  return 1.0 - uShadowFade.z * (1.0 - lit);
}
#endif
out vec4 fragColor;
void main() {
#if WORLD_POINT
  vec3 p = vPlace.xyz;
  float sun = vPlace.w;
#if TEXTURED
  vec2 uv = vUv;
#endif
#elif TEXTURED
  vec2 uv = vUvSun.xy;
  float sun = vUvSun.z;
#else
  float sun = vSun;
#endif
  vec4 base = uColor * vColor;
#if TEXTURED
  base *= texture(uTex, uv);
#endif
#if SHADOWS
  vec3 light = uLight + uSunLight * (sun * sunShare(p));
#else
  vec3 light = uLight + uSunLight * sun;
#endif
#if POINT_LAMPS > 0
  {
    vec3 n = normalize(vNormal);
    for (int i = 0; i < POINT_LAMPS; ++i) {
      vec3 d = uPointPos[i].xyz - p;
      // One reciprocal square root gives the distance and the direction.
      float dd = dot(d, d);
      float inv = inversesqrt(max(dd, 1e-8));
      float att = clamp(1.0 - dd * inv * uPointPos[i].w, 0.0, 1.0);
      att *= att;
      // Half-Lambert so a lamp also lights what faces it only side-on (kerbs, bus sides).
      float facing = dot(n, d) * inv * 0.5 + 0.5;
      light += uPointColor[i].rgb * (att * facing);
    }
  }
#endif
  vec3 rgb = base.rgb * light + uEmission;
#if WORLD_POINT
  fragColor = vec4(applyFog(rgb, length(p - uCamPos)), base.a);
#else
  fragColor = vec4(applyFog(rgb, 0.0), base.a);  // no fog in this build
#endif
}
)";

// ---- the sky: a gradient dome with sun and drifting clouds, drawn behind everything ----
inline const char* kSkyVertex = R"(
precision highp float;
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  // The view ray through the point, not normalized: the near and far points' w depend on the
  // depth alone, so the ray is affine across the screen and interpolates exactly.
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing stands
}
)";

inline const char* kSkyFragment = R"(
in vec3 vDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;
uniform vec3 uCloudColor;
uniform float uCloudCover;
uniform float uTime;
uniform float uFogOn;
out vec4 fragColor;
float hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
void main() {
  vec3 dir = normalize(vDir);
  float h = dir.y;
  vec3 col;
  if (h >= 0.0) {
    col = mix(uHorizon, uZenith, sqrt(h));
  } else {
    col = mix(uHorizon, uGround, clamp(-h * 5.0, 0.0, 1.0));
  }
  // The sun's disc (the cosine to the 600th power) and its glow (to the 12th), by squaring: a
  // dozen multiplications cost a software driver less than a logarithm and two powers of two.
  float s = max(dot(dir, uSunDirection), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16, s64 = s32 * s32;
  float s128 = s64 * s64, s256 = s128 * s128, s512 = s256 * s256;
  col += uSunColor * (s512 * s64 * s16 * s8 * 4.0 + s8 * s4 * 0.25);
  if (h > 0.0 && uCloudCover > 0.0) {
    vec2 uv = dir.xz / (h + 0.15) * 1.6 + vec2(uTime * 0.01, uTime * 0.004);
    float n = noise(uv) * 0.65 + noise(uv * 2.7) * 0.35;
    float c = smoothstep(1.0 - uCloudCover - 0.15, 1.0 - uCloudCover + 0.25, n);
    col = mix(col, uCloudColor * (0.85 + 0.15 * n), c * smoothstep(0.0, 0.12, h));
  }
  if (uFogOn > 0.5) {
    float k = 1.0 - clamp(abs(h), 0.0, 1.0);
    float k2 = k * k;
    float haze = k2 * k2 * k2;
    col = mix(col, uFogColor, haze);
  }
  fragColor = vec4(col, 1.0);
}
)";

// ---- particles: soft camera-facing quads in world space ----
inline const char* kParticleVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorldPos;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorldPos = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorldPos;
uniform vec3 uCamPos;
out vec4 fragColor;
void main() {
  float r = length(vUv * 2.0 - 1.0);
  float a = vColor.a * (1.0 - smoothstep(0.5, 1.0, r));
  if (a <= 0.002) discard;
  fragColor = vec4(applyFog(vColor.rgb, length(vWorldPos - uCamPos)), a);
}
)";

// ---- depth pre-pass ----
inline const char* kDepthVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
invariant gl_Position;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * world;
}
)";

inline const char* kDepthFragment = R"(
out vec4 fragColor;
void main() {
  fragColor = vec4(0.0);
}
)";

// ---- one colour, for surfaces wholly inside the fog ----
inline const char* kFlatFragment = R"(
uniform vec4 uFlatColor;
out vec4 fragColor;
void main() {
  fragColor = uFlatColor;
}
)";

// ---- interface quads in screen pixels, bottom-left origin ----
inline const char* kUiVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uTex, vec2(vUv.x, 1.0 - vUv.y));
}
)";

// Interface quads of one colour.
inline const char* kUiPlainFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

}  // namespace engine::shaders
