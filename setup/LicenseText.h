// The end-user licence shown on the agreement page.
#pragma once

namespace framory::setup {

// Keeps the whole agreement in one raw string, which the setup wizard decodes as UTF-8 and puts
// into its read-only text box. Quotes and line breaks stand here exactly as they are shown, so
// nothing is escaped, but a closing parenthesis directly followed by a double quote would end the
// string early. Each clause is one long line because the text box wraps to its own width; a break
// inside a clause would show up as a new line. The two choices quoted in the opening paragraph
// match the captions of the wizard's radio buttons, so change them together.
inline constexpr char kLicenseText[] = R"(FRAMORY END-USER LICENCE AGREEMENT

Please read this agreement carefully before installing Framory. By choosing "I accept the agreement" and installing the program you agree to be bound by it. If you do not agree, choose "I do not accept the agreement" and leave Setup; nothing will be installed.

1. Licence. The publisher grants you a non-exclusive, non-transferable licence to install and use Framory on any number of computers that you own or control, for private or commercial work.

2. Your pictures. Pictures, animations and other files that you make with Framory belong to you. Framory does not send your videos, pictures or settings anywhere.

3. Restrictions. You may not sell, rent or lease the program itself, remove its copyright notices, or present it as your own work. You may give unchanged copies of the complete installer to others free of charge.

4. Third-party libraries. Framory uses the FFmpeg libraries, the SDL library and the Qt toolkit, which are distributed under their own licences (chiefly the GNU Lesser General Public License). Those licences govern those libraries; nothing in this agreement limits your rights under them. The libraries placed in the LibAV folder are unmodified builds of the versions named by their file names.

5. Videos of others. Converting a video does not give you any right to its content. Make sure you are entitled to copy the pictures you take from a video.

6. No warranty. Framory is provided "as is", without warranty of any kind, express or implied, including fitness for a particular purpose. The whole risk as to the quality and performance of the program is with you.

7. Limitation of liability. In no event shall the publisher be liable for any damages (including loss of data, profits or business interruption) arising out of the use of, or inability to use, the program, even if advised of the possibility of such damages.

8. Removal. You may remove Framory at any time with the Uninstall entry in the Framory menu group. Pictures you have made are not removed.

9. Termination. This licence ends automatically if you break its terms; you must then remove every copy of the program.

10. Entire agreement. This agreement is the whole agreement between you and the publisher about Framory. If any part of it is found unenforceable, the rest remains in force.

Copyright (c) Framory developers. All rights reserved.
)";

} // namespace framory::setup
