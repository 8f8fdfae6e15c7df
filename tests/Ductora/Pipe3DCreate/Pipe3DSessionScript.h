// The kyhost session of the 3D pipe creation dialog's tests: a drafting host with the pipe
// plug-in, one standard pipe (Dn 20, wall 2) at the origin along X, the user's lines for
// dialog 1006, then the script call that opens the dialog and a print of the pipe.
#pragma once

#include <string>

inline std::string Pipe3DSessionScript(const std::string& pipe, const std::string& user) {
  return "host kind 1\nhost type 8192\nload Ductora\ndoc-new Pipes\n"
         "object-add " +
         pipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
         "part-set " +
         pipe + " placement 0,0,0 1,0,0 0,1,0\n" + user + "call ExecuteCreatePipeDialog on " + pipe +
         " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\npart-print " + pipe + "\n";
}
