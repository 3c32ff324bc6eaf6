#!/usr/bin/perl
# Every program that test.sh, play.sh, the scripts the tests run and the CMake files call by name
# comes from a package a fresh machine has once test.sh has run: one that test.sh or play.sh names
# to need_packages, a dependency of one of those, or one every Debian and Ubuntu system carries
# (Essential, or priority "required"). The programs are read from the scripts themselves (each
# word in a command's place, what `command -v` looks for, what CMake runs or finds), their package
# is asked of dpkg, and a program from any other package, from no package or not found at all
# fails the check: such a test passes only where someone installed the program by hand.
#   scripts/check_programs.pl [SOURCE_ROOT]
#   scripts/check_programs.pl --list FILE...    prints what the scanner finds in FILEs, one
#                                               "FILE:LINE PROGRAM" a line (for its own test)
# Written for perl-base, which is Essential: the check needs nothing installed to run.
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);

# Programs the scripts call only where the machine has them by its own choice: sudo only when not
# root (deps.sh cannot install anything without it; the package case skips itself).
my %outside_packages = (sudo => 'run only when not root, as the way to reach apt-get');

my @bash_builtins = qw(. : [ alias bg bind break builtin caller cd command compgen complete compopt
  continue declare dirs disown echo enable eval exec exit export false fc fg getopts hash help history
  jobs kill let local logout mapfile popd printf pushd pwd read readarray readonly return set shift
  shopt source suspend test times trap true type typeset ulimit umask unalias unset wait);
my %builtin = map { $_ => 1 } @bash_builtins;
# Words that keep the next word in a command's place.
my %opens_command = map { $_ => 1 } qw(if then else elif do while until ! { time);
my %closes = map { $_ => 1 } qw(fi done } esac);
# Programs whose arguments go on to another command: how many plain arguments come first.
my %runs_command = (env => 0, exec => 0, nice => 0, nohup => 0, setsid => 0, stdbuf => 0, sudo => 0,
  xargs => 0, builtin => 0, timeout => 1, taskset => 1);
# Their options that take the next word as a value.
my %option_value = (env => [qw(-u -C -S)], timeout => [qw(-s -k)], nice => ['-n'], sudo => [qw(-u -g -C)],
  xargs => [qw(-I -n -d -P -L -s -a -E)], taskset => []);

my %functions;    # names defined as shell functions anywhere scanned
my @found;        # [file, line, program]

# ---- The shell scanner: enough of bash's grammar to tell a command's name from its arguments. ----

sub char_at { my ($s, $offset) = @_; return substr($s->{text}, $s->{pos} + ($offset // 0), 1); }

sub found { my ($s, $word, $line) = @_; push @found, [$s->{file}, $line, $word]; }

# Skips a bracketed stretch from its opening character (parentheses of arithmetic, braces of a
# parameter), following quotes and command substitutions inside.
sub skip_balanced {
  my ($s, $open, $close) = @_;
  my $depth = 0;
  while ($s->{pos} < length $s->{text}) {
    my $c = char_at($s);
    if ($c eq '\\') { $s->{pos} += 2; next; }
    if ($c eq "'" && $open eq '{') { single_quoted($s); next; }
    if ($c eq '"') { double_quoted($s); next; }
    if ($c eq '$' && char_at($s, 1) eq '(' && char_at($s, 2) ne '(') { $s->{pos} += 2; commands($s, ')'); next; }
    $s->{line}++ if $c eq "\n";
    $depth++ if $c eq $open;
    $depth-- if $c eq $close;
    $s->{pos}++;
    return if $depth == 0;
  }
}

sub single_quoted {
  my ($s) = @_;
  my $end = index($s->{text}, "'", $s->{pos} + 1);
  $end = length $s->{text} if $end < 0;
  my $inner = substr($s->{text}, $s->{pos} + 1, $end - $s->{pos} - 1);
  $s->{line} += ($inner =~ tr/\n//);
  $s->{pos} = $end + 1;
  return $inner;
}

sub double_quoted {
  my ($s) = @_;
  $s->{pos}++;
  while ($s->{pos} < length $s->{text}) {
    my $c = char_at($s);
    if ($c eq '\\') { $s->{line}++ if char_at($s, 1) eq "\n"; $s->{pos} += 2; next; }
    if ($c eq '"') { $s->{pos}++; return; }
    if ($c eq '$') { dollar($s); next; }
    if ($c eq '`') { backquoted($s); next; }
    $s->{line}++ if $c eq "\n";
    $s->{pos}++;
  }
}

sub backquoted {
  my ($s) = @_;
  my $end = index($s->{text}, '`', $s->{pos} + 1);
  $end = length $s->{text} if $end < 0;
  my $inner = substr($s->{text}, $s->{pos} + 1, $end - $s->{pos} - 1);
  scan_shell($s->{file}, $inner, $s->{line}, $s->{lists});
  $s->{line} += ($inner =~ tr/\n//);
  $s->{pos} = $end + 1;
}

# A $ expansion: command substitution (scanned as commands), arithmetic, a parameter, $'...'.
sub dollar {
  my ($s) = @_;
  $s->{pos}++;
  my $c = char_at($s);
  if ($c eq '(' && char_at($s, 1) eq '(') { skip_balanced($s, '(', ')'); }
  elsif ($c eq '(') { $s->{pos}++; commands($s, ')'); }
  elsif ($c eq '{') { skip_balanced($s, '{', '}'); }
  elsif ($c eq "'") {
    $s->{pos}++;
    while ($s->{pos} < length $s->{text} && char_at($s) ne "'") { $s->{pos} += char_at($s) eq '\\' ? 2 : 1; }
    $s->{pos}++;
  } elsif ($c eq '"') { double_quoted($s); }
  elsif (substr($s->{text}, $s->{pos}) =~ /^([A-Za-z0-9_]+|[@*#?\$!-])/) { $s->{pos} += length $1; }
}

my @operators = (';;&', ';;', ';&', '&&', '||', '|&', '&>>', '&>', '<<<', '<<-', '<<', '>>', '<&', '>&', '<>',
  '>|', ';', '&', '|', '(', ')', '<', '>');

# The next token: {op => TEXT} (a newline is one), {word => TEXT, bare => 1 when it holds nothing but
# plain characters, raw => its source}, or {eof => 1}. In a [[ ]] test (COND) operators are words.
sub token {
  my ($s, $cond) = @_;
  while (1) {
    my $c = char_at($s);
    if ($c eq ' ' || $c eq "\t") { $s->{pos}++; }
    elsif ($c eq '\\' && char_at($s, 1) eq "\n") { $s->{pos} += 2; $s->{line}++; }
    elsif ($c eq '#') { my $end = index($s->{text}, "\n", $s->{pos}); $s->{pos} = $end < 0 ? length $s->{text} : $end; }
    else { last; }
  }
  return {eof => 1} if $s->{pos} >= length $s->{text};
  my $line = $s->{line};
  my $c = char_at($s);
  if ($c eq "\n") {
    $s->{pos}++;
    $s->{line}++;
    skip_here_documents($s);
    return {op => "\n", line => $line};
  }
  # Process substitution: commands, standing for a file name.
  if (($c eq '<' || $c eq '>') && char_at($s, 1) eq '(') {
    $s->{pos} += 2;
    commands($s, ')');
    return {word => '', bare => 0, raw => '<()', line => $line};
  }
  if (!$cond && $c =~ /[;&|()<>]/) {
    for my $op (@operators) {
      if (substr($s->{text}, $s->{pos}, length $op) eq $op) { $s->{pos} += length $op; return {op => $op, line => $line}; }
    }
  }
  my ($text, $bare, $start) = ('', 1, $s->{pos});
  while ($s->{pos} < length $s->{text}) {
    $c = char_at($s);
    last if $c eq ' ' || $c eq "\t" || $c eq "\n";
    if (!$cond && $c =~ /[;&|()<>]/) {
      # An array assignment's list belongs to its word.
      if ($c eq '(' && $text =~ /^[A-Za-z_][A-Za-z0-9_]*\+?=$/) { skip_balanced($s, '(', ')'); $bare = 0; next; }
      # A file descriptor's number before a redirection is no word.
      return token($s, $cond) if $text =~ /^\d+$/ && $c =~ /[<>]/;
      last;
    }
    if ($c eq '\\') {
      if (char_at($s, 1) eq "\n") { $s->{pos} += 2; $s->{line}++; next; }
      $text .= char_at($s, 1);
      $s->{pos} += 2;
      $bare = 0;
      next;
    }
    if ($c eq "'") { $text .= single_quoted($s); $bare = 0; next; }
    if ($c eq '"') { double_quoted($s); $bare = 0; next; }
    if ($c eq '`') { backquoted($s); $bare = 0; next; }
    if ($c eq '$') { dollar($s); $bare = 0; next; }
    $text .= $c;
    $s->{pos}++;
  }
  return {word => $text, bare => $bare, raw => substr($s->{text}, $start, $s->{pos} - $start), line => $line};
}

sub skip_here_documents {
  my ($s) = @_;
  while (my $doc = shift @{$s->{here_documents}}) {
    my ($delimiter, $strip_tabs) = @$doc;
    while ($s->{pos} < length $s->{text}) {
      my $end = index($s->{text}, "\n", $s->{pos});
      $end = length $s->{text} if $end < 0;
      my $body_line = substr($s->{text}, $s->{pos}, $end - $s->{pos});
      $s->{pos} = $end + 1;
      $s->{line}++;
      $body_line =~ s/^\t+// if $strip_tabs;
      last if $body_line eq $delimiter;
    }
  }
}

# Commands up to END (")" for a subshell or a substitution, "" for the whole text).
sub commands {
  my ($s, $end) = @_;
  my $expect = 'command';
  my (@case, $redirect, $for_variable, $plain_left, $runner, $skip_value);
  my $place_of_command = sub { $expect = @case && $case[-1] eq 'pattern' ? 'pattern' : 'command'; };
  while (1) {
    my $t = token($s, $expect eq 'test');
    return if $t->{eof};
    if (defined $t->{op}) {
      my $op = $t->{op};
      if ($op eq ')') {
        if (@case && $case[-1] eq 'pattern') { $case[-1] = 'body'; $expect = 'command'; next; }
        return if $end eq ')';
        next;
      }
      if ($op eq '(') {
        next if $expect eq 'pattern';
        if ($expect eq 'command' && char_at($s) eq '(') { $s->{pos}--; skip_balanced($s, '(', ')'); $expect = 'arguments'; next; }
        commands($s, ')') if $expect eq 'command';
        $expect = 'arguments';
        next;
      }
      if ($op =~ /^;;|^;&/) { $case[-1] = 'pattern' if @case; $expect = 'pattern'; next; }
      if ($op =~ /^(?:\n|;|&|&&|\|\||\||\|&)$/) {
        $place_of_command->() unless $expect eq 'pattern';
        next;
      }
      if ($op eq '<<' || $op eq '<<-') {
        my $delimiter = token($s, 0);
        (my $word = $delimiter->{word} // '') =~ s/^-//;
        push @{$s->{here_documents}}, [$word, $op eq '<<-'];
        next;
      }
      $redirect = 1;
      next;
    }
    my ($word, $bare, $line) = @$t{qw(word bare line)};
    if ($redirect) { $redirect = 0; next; }
    if ($expect eq 'pattern') {
      if ($word eq 'esac') { pop @case; $expect = 'arguments'; }
      next;
    }
    if ($expect eq 'test') { $expect = 'arguments' if $word eq ']]'; next; }
    if ($expect eq 'variable') { $for_variable = $word; $s->{lists}{$word} = []; $expect = 'in'; next; }
    if ($expect eq 'in') { $expect = $word eq 'in' ? 'list' : 'command'; next; }
    if ($expect eq 'list') { push @{$s->{lists}{$for_variable}}, [$word, $line] if $bare; next; }
    if ($expect eq 'case word') { $expect = 'case in'; next; }
    if ($expect eq 'case in') { push @case, 'pattern'; $expect = 'pattern'; next; }
    if ($expect eq 'trap') {
      scan_shell($s->{file}, $word, $line, $s->{lists}) if $t->{raw} =~ /^'/;
      $expect = 'arguments';
      next;
    }
    if ($expect eq 'command -v') {
      next if $word =~ /^-/;
      if ($bare) { found($s, $word, $line); }
      elsif ($t->{raw} =~ /^"?\$\{?([A-Za-z_][A-Za-z0-9_]*)\}?"?$/ && $s->{lists}{$1}) {
        found($s, $_->[0], $_->[1]) for @{$s->{lists}{$1}};
      }
      $expect = 'arguments';
      next;
    }
    if ($expect eq 'runs command') {
      if ($skip_value) { $skip_value = 0; next; }
      if ($word =~ /^-/) { $skip_value = grep { $_ eq $word } @{$option_value{$runner} // []}; next; }
      next if $word =~ /^[A-Za-z_][A-Za-z0-9_]*=/;
      if ($plain_left > 0) { $plain_left--; next; }
      $expect = 'command';
    }
    if ($expect eq 'command') {
      if ($closes{$word}) { pop @case if $word eq 'esac' && @case; $expect = 'arguments'; next; }
      next if $opens_command{$word} || $word =~ /^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=/;
      if ($word eq 'case') { $expect = 'case word'; next; }
      if ($word eq 'for' || $word eq 'select') {
        if (substr($s->{text}, $s->{pos}) =~ /^([ \t]*)\(\(/) {
          $s->{pos} += length $1;
          skip_balanced($s, '(', ')');
          $expect = 'arguments';
          next;
        }
        $expect = 'variable';
        next;
      }
      if ($word eq '[[') { $expect = 'test'; next; }
      if ($word eq 'function') { my $name = token($s, 0); $functions{$name->{word} // ''} = 1; $expect = 'command'; next; }
      if (!$bare) {
        # "${sudo[@]}" apt-get ...: a command held in an array runs the next word.
        $expect = $t->{raw} =~ /^"\$\{[A-Za-z_][A-Za-z0-9_]*\[@\]\}"$/ ? 'runs command' : 'arguments';
        ($plain_left, $runner, $skip_value) = (0, '', 0);
        next;
      }
      # NAME() { ... } defines a function.
      if (substr($s->{text}, $s->{pos}) =~ /^[ \t]*\([ \t]*\)/) {
        $s->{pos} += length $&;
        $functions{$word} = 1;
        $expect = 'command';
        next;
      }
      found($s, $word, $line) unless $builtin{$word} || $word =~ m{/};
      if ($word eq 'command') { $expect = 'command -v'; next if substr($s->{text}, $s->{pos}) =~ /^[ \t]+-[vV]\b/; }
      if (exists $runs_command{$word} || $word eq 'command') {
        ($expect, $plain_left, $runner, $skip_value) = ('runs command', $runs_command{$word} // 0, $word, 0);
        next;
      }
      $expect = $word eq 'trap' ? 'trap' : 'arguments';
      next;
    }
  }
}

sub scan_shell {
  my ($file, $text, $line, $lists) = @_;
  my $s = {file => $file, text => $text, pos => 0, line => $line, here_documents => [], lists => $lists // {}};
  commands($s, '');
  # The compiler a build is configured with.
  while ($text =~ /-DCMAKE_(?:C|CXX)_COMPILER=([\w.+-]+)/g) {
    push @found, [$file, $line + (substr($text, 0, $-[1]) =~ tr/\n//), $1];
  }
}

# ---- CMake: what COMMAND runs and find_program looks for, unless it is one of our own targets. ----

sub scan_cmake {
  my ($file, $text, $targets) = @_;
  $text =~ s/(^|[ \t])#[^\n]*/$1/g;
  while ($text =~ /\b(COMMAND|find_program\s*\(\s*\w+(?:\s+NAMES)?)\s+([^\s)"]+)/g) {
    my $program = $2;
    my $line = 1 + (substr($text, 0, $-[2]) =~ tr/\n//);
    next if $program =~ m{[\$/]} || $targets->{$program};
    push @found, [$file, $line, $program];
  }
}

sub read_text {
  my ($path) = @_;
  open my $in, '<', $path or die "cannot read $path: $!\n";
  local $/;
  return scalar <$in>;
}

if (@ARGV && $ARGV[0] eq '--list') {
  shift @ARGV;
  for my $file (@ARGV) { scan_shell($file, read_text($file), 1); }
  for (@found) { print "$_->[0]:$_->[1] $_->[2]\n" unless $functions{$_->[2]}; }
  exit 0;
}

# ---- The tree: which files, which packages. ----

my $root = abs_path($ARGV[0] // dirname(abs_path($0)) . '/..');
chdir $root or die "cannot enter $root: $!\n";
sub files_under {
  my ($dir, $pattern) = @_;
  my @files;
  opendir my $d, $dir or return ();
  for my $entry (sort readdir $d) {
    next if $entry =~ /^\./ || ($dir eq '.' && $entry =~ /^build/);
    my $path = $dir eq '.' ? $entry : "$dir/$entry";
    if (-d $path && !-l $path) { push @files, files_under($path, $pattern); }
    elsif ($entry =~ $pattern) { push @files, $path; }
  }
  return @files;
}
my @shell = ('test.sh', 'play.sh', files_under('scripts', qr/\.sh$/), files_under('tests', qr/\.sh$/));
my @cmake = ('CMakeLists.txt', files_under('.', qr/^CMakeLists\.txt$|\.cmake$/));
my %seen_file;
@cmake = grep { !$seen_file{$_}++ } @cmake;
# Scripts of the tree that these scripts or the CMake files start (in bench/, tools/) are read too.
my %shell = map { $_ => 1 } @shell;
for (my $i = 0; $i < @shell + @cmake; $i++) {
  (my $text = read_text($i < @shell ? $shell[$i] : $cmake[$i - @shell])) =~ s/(^|[ \t])#[^\n]*/$1/g;
  for my $named ($text =~ m{\b((?:bench|tools)/[\w/.-]+\.sh)\b}g) { push @shell, $named if -f $named && !$shell{$named}++; }
}

my %targets;
for my $file (@cmake) {
  my $text = read_text($file);
  $targets{$1} = 1 while $text =~ /\badd_(?:executable|library|custom_target)\s*\(\s*([\w.-]+)/g;
}
scan_shell($_, read_text($_), 1) for @shell;
scan_cmake($_, read_text($_), \%targets) for @cmake;

my %named;
for my $file ('test.sh', 'play.sh', files_under('scripts', qr/\.sh$/)) {
  (my $text = read_text($file)) =~ s/\\\n/ /g;
  while ($text =~ /^[ \t]*need_packages[ \t]+([^\n#;&|]*)/mg) { $named{$_} = 1 for split ' ', $1; }
}
die "no package named to need_packages in test.sh, play.sh or scripts/\n" unless %named;

sub query {
  my ($format, @packages) = @_;
  return () unless @packages;
  open my $q, '-|', 'dpkg-query', '-W', "-f=$format", @packages or die "cannot run dpkg-query: $!\n";
  my @lines = <$q>;
  close $q;
  return @lines;
}
# A named package's own dependencies come with it (the first of alternatives is what apt takes).
my %provided = %named;
for (query('${Depends}, ${Pre-Depends}\n', sort keys %named)) {
  for my $dependency (split /,/) {
    my ($first) = split /\|/, $dependency;
    next unless defined $first;
    $first =~ s/\(.*\)//;
    $first =~ s/:\w+//;
    $first =~ s/\s+//g;
    $provided{$first} = 1 if length $first;
  }
}

# The packages that own each path, found with one dpkg -S. A merged /usr lists files under /bin
# and /lib where dpkg knows them by that name.
sub other_name { my ($path) = @_; return $path =~ m{^/usr(/s?bin/.*)} ? $1 : $path =~ m{^/(s?bin/.*)} ? "/usr/$1" : undef; }
my %program_paths;
my %names = map { $_->[2] => 1 } grep { !$functions{$_->[2]} && !exists $outside_packages{$_->[2]} } @found;
for my $program (sort keys %names) {
  my %paths;
  for my $dir (split /:/, $ENV{PATH} // '') {
    my $path = "$dir/$program";
    next unless -f $path && -x _;
    $paths{$path} = 1;
    my $target = abs_path($path);
    $paths{$target} = 1 if defined $target;
  }
  $program_paths{$program} = [sort keys %paths];
}
my %asked = map { my $o = other_name($_); ($_ => 1, defined $o ? ($o => 1) : ()) } map { @$_ } values %program_paths;
my %owners;
if (%asked) {
  open my $s, '-|', 'sh', '-c', 'dpkg -S "$@" 2>/dev/null', 'dpkg', sort keys %asked or die "cannot run dpkg: $!\n";
  while (<$s>) {
    chomp;
    next if /^diversion /;
    my ($packages, $path) = /^(.*?): (\/.*)$/ or next;
    $owners{$path} = [map { s/:.*//r } split /,\s*/, $packages];
  }
  close $s;
}
sub owners_of { my ($path) = @_; my $o = other_name($path); return @{$owners{$path} // (defined $o ? $owners{$o} : undef) // []}; }
my %everywhere;
my @all_owners = do { my %u = map { $_ => 1 } map { owners_of($_) } map { @$_ } values %program_paths; sort keys %u };
for (query('${Package} ${Essential} ${Priority}\n', @all_owners)) {
  my ($package, $essential, $priority) = split ' ';
  $everywhere{$package} = 1 if ($essential // '') eq 'yes' || ($priority // '') eq 'required';
}
sub fine { my ($package) = @_; return $provided{$package} || $everywhere{$package}; }

my %where;
for (@found) { push @{$where{$_->[2]}}, "$_->[0]:$_->[1]"; }
my ($faults, @report) = (0);
for my $program (sort keys %names) {
  my @paths = @{$program_paths{$program}};
  my $calls = join(', ', @{$where{$program}}[0 .. ($#{$where{$program}} < 2 ? $#{$where{$program}} : 2)]);
  $calls .= ', ...' if @{$where{$program}} > 3;
  if (!@paths) {
    print "$program ($calls) is not installed: no package test.sh or play.sh installs provides it\n";
    $faults++;
    next;
  }
  # Where PATH holds it twice, one copy from a package that is always there is enough; each link
  # on the way to that copy must come with it too.
  my ($good, $from, @seen) = (0);
  for my $dir (split /:/, $ENV{PATH} // '') {
    my $path = "$dir/$program";
    next unless -f $path && -x _;
    my $target = abs_path($path) // $path;
    my @mine = (owners_of($path), $target eq $path ? () : owners_of($target));
    push @seen, "$path (" . (@mine ? join(', ', @mine) : 'no package') . ')';
    my @link = owners_of($path);
    my @file = owners_of($target);
    if (@file && (grep { fine($_) } @file) && (!@link || grep { fine($_) } @link)) { ($good, $from) = (1, $path); last; }
  }
  if ($good) {
    my %packages = map { $_ => 1 } owners_of($from), owners_of(abs_path($from) // $from);
    push @report, sprintf('  %-22s %s', $program, join(', ', sort keys %packages));
    next;
  }
  print "$program ($calls): found as $seen[0], which no package that test.sh or play.sh installs provides\n";
  $faults++;
}
my $programs = keys %names;
if ($faults) {
  print "programs: $faults of $programs called programs come from no package that test.sh or play.sh installs"
    . " (add the package to need_packages in test.sh)\n";
  exit 1;
}
print "$_\n" for @report;
print "programs: each of $programs called programs comes from a package that test.sh or play.sh installs\n";
exit 0;
