# The bytes of a file.
read_bytes <- function(path) readBin(path, "raw", file.size(path))

# Bytes as text where they can be, so that a difference reads as one.
shown <- function(bytes) if (any(bytes == 0)) bytes else rawToChar(bytes)

# The bytes a text field of a conversion stands for.
bytes_of <- function(text) if (is.null(text)) NULL else charToRaw(text)

# Standard output as the command line writes it: every console line with its line end.
console_bytes <- function(result) {
  if (length(result$console)) charToRaw(paste0(result$console, "\n", collapse = "")) else raw()
}

# The conversion of `input` (bytes) whether it succeeds or stops, with its
# warnings muffled.
conversion_of <- function(input) {
  tryCatch(suppressWarnings(obrantis_convert(text = input)), obrantis_error = function(e) e$result)
}

# The folder named by OBRANTIS_SHARED (the project's shared/ folder, with the
# reference cases and the real field data), or a skip: R CMD check runs the
# tests in a copy of the package, far from the project.
shared_folder <- function(what) {
  folder <- file.path(Sys.getenv("OBRANTIS_SHARED"), what)
  if (!nzchar(Sys.getenv("OBRANTIS_SHARED")) || !dir.exists(folder)) {
    testthat::skip(paste0("OBRANTIS_SHARED does not name a folder with ", what, "/"))
  }
  folder
}

# The files a command-line run leaves in its folder, from a conversion in
# memory: the work file is opened (so created) first and written only with
# the cohort tables; the model script only when the conversion is complete.
# `before` is the folder's content before the run, a list of bytes by name.
folder_after <- function(result, before = list()) {
  empty <- raw()
  work <- if (result$status == 0L) bytes_of(result$work_file) else if (is.null(before$obrantis.tmp)) empty else before$obrantis.tmp
  script <- if (result$status == 0L) bytes_of(result$script) else before$obrantis.out
  list(obrantis.tmp = work, obrantis.out = script)
}

`%||%` <- function(x, y) if (is.null(x)) y else x
