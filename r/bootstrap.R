# Copies the project's converter and importer sources into src/, and the
# dipper example into inst/extdata/, so that the package builds from its
# own tarball. Run it in this folder before R CMD INSTALL or R CMD build:
#
#   Rscript bootstrap.R && MAKEFLAGS=-j2 R CMD INSTALL --clean -l "$lib" .
#
# (--clean leaves no object file here; build a tarball in a folder of its
# own, outside the checkout.)
# (pkgbuild, and so devtools, run it by themselves: Config/build/bootstrap
# in DESCRIPTION.) The copies are generated: git ignores them, and every run
# replaces them.

# The project's folders that make the converter library and the importer.
# This is the one list to change when sources move between folders.
folders <- c("core", "text", "input", "script", "converter", "import")

# Sources of those folders that are no part of the library: tests, fuzz
# targets and anything of the command line. Every header is copied.
excluded <- c("_test\\.cpp$", "_fuzz\\.cpp$", "^main\\.cpp$", "^command_line\\.cpp$", "_command\\.cpp$", "^platform_")

project <- normalizePath("..", mustWork = TRUE)
if (!file.exists(file.path(project, "converter", "converter.h"))) {
  stop("bootstrap.R runs in the r/ folder of an obrantis checkout")
}

# Headers keep their place under src/obrantis/, so that the sources'
# includes relative to the project's top ("input/header.h") resolve with
# -Iobrantis. Sources go to src/ itself, named after their folder, where
# R's make compiles every .cpp file it finds.
unlink("src/obrantis", recursive = TRUE)
unlink(Sys.glob("src/obrantis_*.cpp"))
copied <- 0L
for (folder in folders) {
  from <- file.path(project, folder)
  if (!dir.exists(from)) stop("no folder ", folder, " in ", project, ": update the list in bootstrap.R")
  headers <- list.files(from, pattern = "\\.h$")
  sources <- list.files(from, pattern = "\\.cpp$")
  sources <- sources[!Reduce(`|`, lapply(excluded, grepl, x = sources), FALSE)]
  dir.create(file.path("src/obrantis", folder), recursive = TRUE, showWarnings = FALSE)
  ok <- file.copy(file.path(from, headers), file.path("src/obrantis", folder, headers))
  ok <- c(ok, file.copy(file.path(from, sources), file.path("src", paste0("obrantis_", folder, "_", sources))))
  if (!all(ok)) stop("cannot copy the sources of ", folder)
  copied <- copied + length(headers) + length(sources)
}

dir.create("inst/extdata", recursive = TRUE, showWarnings = FALSE)
if (!file.copy(file.path(project, "examples", "dipper.txt"), "inst/extdata/dipper.txt", overwrite = TRUE)) {
  stop("cannot copy examples/dipper.txt")
}
message("bootstrap.R: copied ", copied, " files from ", paste(folders, collapse = " "), " and examples/dipper.txt")
