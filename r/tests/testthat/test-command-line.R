# The conversion through R against the command line itself, named by
# OBRANTIS_CLI, on every input at hand: the reference cases, the real field
# data and the largest input the benchmarks generate. The command line runs
# in a scratch folder holding what the case says lay there before.

# The outcome of one command-line run: status, both output streams and the files left.
run_command_line <- function(cli, input, before = list()) {
  folder <- tempfile("obrantis-cli")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  for (file in names(before)) writeBin(before[[file]], file.path(folder, file))
  writeBin(input, file.path(folder, "input"))
  old <- setwd(folder)
  on.exit(setwd(old), add = TRUE, after = FALSE)
  status <- system2(cli, stdin = "input", stdout = "stdout", stderr = "stderr")
  files <- lapply(c(obrantis.tmp = "obrantis.tmp", obrantis.out = "obrantis.out"),
                  function(file) if (file.exists(file)) read_bytes(file))
  list(status = status, stdout = read_bytes("stdout"), stderr = read_bytes("stderr"), files = files)
}

expect_same_as_command_line <- function(cli, input, before = list(), label) {
  run <- run_command_line(cli, input, before)
  result <- conversion_of(input)
  expect_identical(result$status, run$status, label = label)
  expect_identical(shown(console_bytes(result)), shown(run$stdout), label = paste(label, "stdout"))
  diagnostics <- if (length(result$diagnostics)) charToRaw(paste0(result$diagnostics, "\n", collapse = "")) else raw()
  expect_identical(shown(diagnostics), shown(run$stderr), label = paste(label, "stderr"))
  expect_identical(folder_after(result, before), run$files, label = paste(label, "files"))
}

command_line <- function() {
  cli <- Sys.getenv("OBRANTIS_CLI")
  if (!nzchar(cli) || !file.exists(cli)) skip("OBRANTIS_CLI does not name the obrantis command line")
  normalizePath(cli)
}

test_that("the reference cases convert through R as through the command line", {
  cli <- command_line()
  for (case in list.dirs(shared_folder("conformance"), recursive = FALSE)) {
    if (!file.exists(file.path(case, "input"))) next
    before <- list()
    for (file in list.files(file.path(case, "before"))) before[[file]] <- read_bytes(file.path(case, "before", file))
    expect_same_as_command_line(cli, read_bytes(file.path(case, "input")), before, basename(case))
  }
})

test_that("the real field data and the largest input convert through R as through the command line", {
  cli <- command_line()
  for (file in list.files(shared_folder("realdata"), pattern = "\\.txt$", full.names = TRUE)) {
    expect_same_as_command_line(cli, read_bytes(file), label = basename(file))
  }
  expect_same_as_command_line(cli, generated_input(32000L, 60L), label = "generated, 32000 records")
})
