unit Logging;

interface

procedure RunLogging;

implementation

procedure RunLogging;
begin
  WriteLn('Logging');
end;

end.
