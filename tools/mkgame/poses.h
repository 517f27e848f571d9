// The poses of the figures, in the figure's own frame (see
// figure_render.h): players, goalkeepers and the people around the pitch.
#pragma once

#include "mkgame/figure_render.h"

namespace vokra::mkgame {

void SetLeg(Pose& p, int side, Vec3 knee, Vec3 ankle);
void SetArm(Pose& p, int side, Vec3 elbow, Vec3 hand);
// Leans the upper body forward (negative: back) and lowers it by drop.
void LeanTorso(Pose& p, double forward, double drop = 0);

// phase 0 stands; 1 and 2 are the two strides of the run.
Pose RunningPose(int phase);
// 0 wind-up, 1 strike, 2 follow-through, with the right foot.
Pose KickPose(int frame);
Pose SlidePose(int frame);
Pose HeaderPose(int frame);
Pose FallenPose();
Pose ThrowInPose();
// 0 arms up, 1 jumping, 2 one arm up, 3 on the knees, 4 arms up (for the
// view from behind).
Pose CelebratePose(int which);
Pose KeeperReadyPose();
// A dive toward the screen's right (toScreenRight) or left for a keeper
// facing `direction`; stage 0 is the take-off, 1 the full stretch.
Pose KeeperDivePose(int direction, bool toScreenRight, int stage);
Pose KeeperHoldPose();
Pose KeeperThrowPose();
Pose KeeperReachPose();

}  // namespace vokra::mkgame
