/*
 * Keeps the .gitignore and licence texts as string literals and lists them in two tables.
 * GitRepoInitializer::writeStarterFiles picks from each table by index, writes a .gitignore text
 * as it stands and passes a licence text through fillLicenseTemplate first. The tables hold views,
 * not copies, which stay valid because string literals live as long as the program.
 */
#include "desktop/repoPages/gitRepoInitializerTemplates.h"

namespace vantor::desktop {

namespace {

constexpr std::string_view nodeIgnore = R"(# Node
node_modules/
npm-debug.log*
yarn-debug.log*
yarn-error.log*
.env
.env.local
.env.*.local
dist/
build/
.DS_Store
)";

// A trailing slash limits a pattern to folders, so a plain file named build is still added. The
// bracket pattern covers .pyc, .pyo and .pyd.
constexpr std::string_view pythonIgnore = R"(# Python
__pycache__/
*.py[cod]
*$py.class
*.so
.venv/
venv/
env/
dist/
build/
*.egg-info/
.eggs/
)";

// The leading slash ties the pattern to the top of the repository: a folder src/target is still
// added.
constexpr std::string_view rustIgnore = R"(# Rust
/target/
)";

// Without a leading slash, vendor/ matches at any depth, so dependencies copied into such a folder
// are not committed.
constexpr std::string_view goIgnore = R"(# Go
*.exe
*.exe~
*.dll
*.so
*.dylib
*.test
*.out
vendor/
)";

constexpr std::string_view swiftIgnore = R"(# Swift
.build/
.swiftpm/
*.xcodeproj/
*.xcworkspace/
DerivedData/
)";

// The placeholders must keep this exact spelling, braces included: fillLicenseTemplate searches
// for them literally, and a changed one would end up in the user's LICENSE.
constexpr std::string_view mitLicense = R"(MIT License

Copyright (c) {year} {name}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
)";

// Only the notice, which points to the full terms. The spaces before the heading are part of the
// literal and reach the written file.
constexpr std::string_view apacheNotice = R"(                                 Apache License
                           Version 2.0, January 2004
                        http://www.apache.org/licenses/

SPDX-License-Identifier: Apache-2.0

Copyright {year} {name}

Licensed under the Apache License, Version 2.0 (the "License");
you may not use this file except in compliance with the License.
You may obtain a copy of the License at

    http://www.apache.org/licenses/LICENSE-2.0

Unless required by applicable law or agreed to in writing, software
distributed under the License is distributed on an "AS IS" BASIS,
WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.
See the License for the specific language governing permissions and
limitations under the License.
)";

// Also a notice without the full terms, so LICENSE alone does not contain the licence's text.
constexpr std::string_view gplNotice = R"(SPDX-License-Identifier: GPL-3.0-or-later

Copyright (C) {year} {name}

This program is free software: you can redistribute it and/or modify
it under the terms of the GNU General Public License as published by
the Free Software Foundation, either version 3 of the License, or
(at your option) any later version.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the
GNU General Public License for more details.

You should have received a copy of the GNU General Public License
along with this program. If not, see <https://www.gnu.org/licenses/>.
)";

// The comma after the year belongs to the text; only the two placeholders are replaced.
constexpr std::string_view bsd3License = R"(BSD 3-Clause License

Copyright (c) {year}, {name}
All rights reserved.

Redistribution and use in source and binary forms, with or without
modification, are permitted provided that the following conditions are met:

1. Redistributions of source code must retain the above copyright notice, this
   list of conditions and the following disclaimer.

2. Redistributions in binary form must reproduce the above copyright notice,
   this list of conditions and the following disclaimer in the documentation
   and/or other materials provided with the distribution.

3. Neither the name of the copyright holder nor the names of its
   contributors may be used to endorse or promote products derived from
   this software without specific prior written permission.

THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"
AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE
DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE
FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL
DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR
SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER
CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY,
OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE
OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.
)";

} // namespace

// The order gives the form's indexes their meaning, so a new text goes at the end and the size
// grows with it. The first entry is spelled out as a string_view because a bare {} there would
// initialize the array's inner storage and leave the other entries without a place.
const std::array<std::string_view, 6> gitignoreTemplates = {
    std::string_view {}, nodeIgnore, pythonIgnore, rustIgnore, goIgnore, swiftIgnore,
};

// writeStarterFiles takes indexes from 1 up to size() - 1, so here 4 gives the BSD text, 5 writes
// nothing, and the empty entry 0 is never written.
const std::array<std::string_view, 5> licenseTemplates = {
    std::string_view {}, mitLicense, apacheNotice, gplNotice, bsd3License,
};

} // namespace vantor::desktop
