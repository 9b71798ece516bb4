// What the debris is made of: one row of constants per material, tuning the
// simulation and the drawing of the pieces.
#pragma once

#include <cstdint>

namespace zt::debris {

struct MaterialRow {
    float mG;        // gravity, uv/s^2; [0, 0.5) picks a weak random gravity
    float mTau;      // drag time constant, s, for a middle-sized piece
    float mInherit;  // share of the body velocity taken over
    float mPop;      // outward kick and depth spread
    float mSpin;
    float mFlutA;  // flutter amplitude
    float mFlutW;  // flutter angular frequency
    float mStretch;
    float mExpand;
    float mTwinkle;
    float mAdditive;
    float mLife;  // s
    float mSizeMin;
    float mSizeMax;
    float mSpawn;
    float mDrip;
    float mQuant;
    float mTurb;
    int32_t mShape;
    float mSizeBy;
    float mRest;
    float mFric;
    float mCollide;
};
static_assert(sizeof(MaterialRow) == 23 * 4, "a row is 23 four-byte fields");

constexpr int kMaterialRows = 10;
extern const MaterialRow kMaterials[kMaterialRows];
// The row names as a host shows them, in row order.
inline constexpr const char* kMaterialNames[kMaterialRows] = {
    "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"};

// The row the Material option selects, or -1 when debris is off ("None").
// "Auto" is the effect's own row; values past the list select the last row.
int materialRow(float materialValue, int autoRow);

}  // namespace zt::debris
